// Each service's replies as it documents them, read into delivered, retry, drop or permanent.
#include <gtest/gtest.h>

#include "uploads/reply_class.h"

namespace vx {
namespace {

struct ReplyCase {
    ServiceKind service;
    long status;
    const char* body;
    Outcome outcome;
};

const ReplyCase kCases[] = {
    {ServiceKind::Radmon, 200, "OK<br>", Outcome::Delivered},
    {ServiceKind::Radmon, 200, "Incorrect login.", Outcome::Permanent},
    {ServiceKind::Radmon, 200, "User does not exist, please register", Outcome::Permanent},
    {ServiceKind::Radmon, 200, "Too soon, wait at least 30 seconds", Outcome::Drop},
    {ServiceKind::Radmon, 200, "<html>maintenance</html>", Outcome::Retry},
    {ServiceKind::Radmon, 503, "", Outcome::Retry},
    {ServiceKind::Gmcmap, 200, "<!--  sendmail  -->\r\nOK.ERR0\r\n", Outcome::Delivered},
    {ServiceKind::Gmcmap, 200, "Error! User is not found.ERR1.", Outcome::Permanent},
    {ServiceKind::Gmcmap, 200, "Error! Geiger Counter is not found.ERR2.", Outcome::Permanent},
    {ServiceKind::Gmcmap, 200, "Error! Data is invalid.ERR4.", Outcome::Drop},
    {ServiceKind::Gmcmap, 429, "", Outcome::Retry},
    {ServiceKind::Safecast, 201, "{\"id\":1}", Outcome::Delivered},
    {ServiceKind::Safecast, 422, "{\"md5sum\":[\"has already been taken\"]}", Outcome::Delivered},
    {ServiceKind::Safecast, 422, "md5sum has already been taken", Outcome::Delivered},
    {ServiceKind::Safecast, 422, "{\"value\":[\"is not a number\"]}", Outcome::Drop},
    {ServiceKind::Safecast, 401, "", Outcome::Permanent},
    {ServiceKind::Safecast, 403, "", Outcome::Permanent},
    {ServiceKind::Safecast, 500, "", Outcome::Retry},
    {ServiceKind::SensorCommunity, 201, "", Outcome::Delivered},
    {ServiceKind::SensorCommunity, 403, "sensor not registered", Outcome::Permanent},
    {ServiceKind::SensorCommunity, 400, "", Outcome::Drop},
    {ServiceKind::OpenSenseMap, 201, "Measurements saved in box", Outcome::Delivered},
    {ServiceKind::OpenSenseMap, 401, "", Outcome::Permanent},
    {ServiceKind::OpenSenseMap, 422, "", Outcome::Drop},
    {ServiceKind::OpenSenseMap, 408, "", Outcome::Retry},
    {ServiceKind::Influx, 204, "", Outcome::Delivered},
    {ServiceKind::Influx, 400, "{\"error\":\"unable to parse\"}", Outcome::Drop},
    {ServiceKind::Influx, 401, "", Outcome::Permanent},
    {ServiceKind::Influx, 404, "{\"error\":\"database not found\"}", Outcome::Permanent},
    {ServiceKind::Influx, 503, "", Outcome::Retry},
    {ServiceKind::Webhook, 200, "", Outcome::Delivered},
    {ServiceKind::Webhook, 404, "", Outcome::Permanent},
    {ServiceKind::Webhook, 502, "", Outcome::Retry},
};

TEST(ReplyClass, EachServiceReplyIsReadAsDocumented) {
    for (const ReplyCase& c : kCases) {
        SCOPED_TRACE(std::string(TraitsOf(c.service).section) + " " + std::to_string(c.status) +
                     " " + c.body);
        HttpAnswer a;
        a.status = c.status;
        a.body = c.body;
        const Verdict v = ClassifyReply(c.service, a);
        EXPECT_EQ(OutcomeName(v.outcome), std::string(OutcomeName(c.outcome)));
        EXPECT_FALSE(v.reason.empty());
    }
}

TEST(ReplyClass, TransportFailuresRetryOrStopWhateverTheService) {
    for (size_t kind = 0; kind <= static_cast<size_t>(ServiceKind::Webhook); ++kind) {
        const auto service = static_cast<ServiceKind>(kind);
        HttpAnswer timeout{Transport::Transient, "Operation timed out", 0, ""};
        HttpAnswer certificate{Transport::Fatal, "SSL certificate problem", 0, ""};
        EXPECT_EQ(ClassifyReply(service, timeout).outcome, Outcome::Retry);
        EXPECT_EQ(ClassifyReply(service, certificate).outcome, Outcome::Permanent);
        EXPECT_EQ(ClassifyReply(service, timeout).reason, "Operation timed out");
    }
}

}  // namespace
}  // namespace vx
