/*
 * Sends one HTTP request at a time through a reused libcurl handle and reports the result as an
 * HttpAnswer. The constructor makes the handle, Perform sets its options and runs the transfer,
 * and the destructor frees it. During the transfer libcurl calls KeepBody to gather the reply and,
 * when there is a cancel flag, Progress to look at it. An HTTP error status still counts as an
 * answer; a failure of libcurl itself is sorted by TransportOf into transient or fatal.
 */
#include "uploads/http_client.h"

#include "uploads/upload_libraries.h"

namespace vx {

namespace {

// A reply's body is read for a word or two; more than this is not kept.
constexpr size_t kMaxBodyBytes = 64 * 1024;
// Limits the connecting alone, so a dead host is given up early while a slow reply may still use
// the longer limit of the whole request.
constexpr long kConnectSeconds = 10;

// Returns the full n even when bytes are thrown away, because libcurl takes a smaller number as a
// write error and ends the transfer. With 65,000 bytes held and 1,000 arriving, 536 are kept and
// 1,000 are reported.
size_t KeepBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (body->size() < kMaxBodyBytes) body->append(data, std::min(n, kMaxBodyBytes - body->size()));
    return n;
}

// libcurl asks at least once a second, while it resolves and connects too.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    // A nonzero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which Perform reports as
    // a cancelled request.
    return cancel->load() ? 1 : 0;
}

// The listed codes concern the URL, the certificates or the login, which repeating the same
// request does not change. The rest, such as timeouts and cancelled requests, count as transient.
Transport TransportOf(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_LOGIN_DENIED:
            return Transport::Fatal;
        default:
            return Transport::Transient;
    }
}

}  // namespace

// Only the pointer to the cancel flag is kept, so the flag must outlive the client.
HttpClient::HttpClient(const std::string& userAgent, long timeoutSeconds,
                       const std::atomic<bool>* cancel)
    : curl_(Curl().curl_easy_init()),
      userAgent_(userAgent),
      timeoutSeconds_(timeoutSeconds),
      cancel_(cancel) {}

HttpClient::~HttpClient() {
    if (curl_) Curl().curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpAnswer HttpClient::Perform(const HttpRequest& request) {
    const CurlLibrary& c = Curl();
    HttpAnswer answer;
    auto* curl = static_cast<CURL*>(curl_);
    // A handle that the constructor could not make is reported here, as an ordinary failed answer.
    if (!curl) {
        answer.transport = Transport::Transient;
        answer.error = "libcurl could not make a handle";
        return answer;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const std::string& h : request.headers) headers = c.curl_slist_append(headers, h.c_str());
    // No "100-continue" round trip before a body: servers that ignore it cost a second each.
    headers = c.curl_slist_append(headers, "Expect:");

    // libcurl copies string options such as the URL, but not the header list, the error buffer or
    // the POST body. Those must stay alive until the transfer ends.
    c.curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    c.curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    c.curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.c_str());
    c.curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    c.curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    c.curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    c.curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds_);
    c.curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    c.curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
    c.curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    if (cancel_) {
        c.curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        c.curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel_));
        // libcurl calls the progress function only when NOPROGRESS is switched off.
        c.curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    if (request.method == "POST") {
        c.curl_easy_setopt(curl, CURLOPT_POST, 1L);
        c.curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        // With an explicit size, a body containing zero bytes is sent whole instead of ending at
        // the first one.
        c.curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(request.body.size()));
    } else {
        // Options persist on the handle, so this is needed to return to GET after an earlier POST.
        c.curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = c.curl_easy_perform(curl);
    if (code == CURLE_OK) {
        c.curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    } else {
        answer.transport = TransportOf(code);
        // The cancel case comes first, to give it a plain wording. Otherwise the detailed text in
        // the buffer is preferred to the general one for the code.
        answer.error = code == CURLE_ABORTED_BY_CALLBACK ? "request cancelled"
                       : errorText[0]                    ? errorText
                                                         : c.curl_easy_strerror(code);
    }
    // The handle outlives this call but the header list and errorText do not, so both are detached
    // before the list is freed.
    c.curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    c.curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    c.curl_slist_free_all(headers);
    return answer;
}

}  // namespace vx
