// The uploads file: every service's section, the mistakes it is refused for, and its secrets.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "uploads/upload_config.h"
#include "uploads/upload_secrets.h"

namespace vx {
namespace {

class UploadConfigTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vx_upload_config_XXXXXX";
        folder_ = ::mkdtemp(pattern);
        Secret("secret.txt", "s3cr3t-value\nsecond line\n", 0600);
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    void Secret(const std::string& name, const std::string& text, mode_t mode) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
    }
    bool Parse(const std::string& text, UploadConfig* config, std::string* error) {
        return ParseUploadConfig(text, folder_ + "/uploads.ini", config, error);
    }
    std::string folder_;
};

TEST_F(UploadConfigTest, EverySectionIsReadWithItsKeys) {
    const std::string text =
        "\xEF\xBB\xBF# all of them\n"
        "[radmon]\nuser = ann\npassword-file = secret.txt\ninterval = 120\n"
        "[gmcmap]\naccount = 1\ncounter = 2\n"
        "[safecast]\napi-key-file = secret.txt\nlatitude = 35.5\nlongitude = -139.25\n"
        "device-id = 7\nunit = usv\n"
        "[sensor.community]\nnode = b827eb\n"
        "[opensensemap]\nbox = b\nsensor = s\ntoken-file = " +
        folder_ +
        "/secret.txt\n"
        "[influxdb]\nurl = http://127.0.0.1:8086/\ndatabase = geiger\nuser = writer\n"
        "password-file = secret.txt\n"
        "[webhook]\n; ntfy\nurl = https://ntfy.sh/x\nminutes = yes\n";
    UploadConfig c;
    std::string error;
    ASSERT_TRUE(Parse(text, &c, &error)) << error;
    ASSERT_EQ(c.services.size(), 7u);
    EXPECT_EQ(c.services[0].user, "ann");
    EXPECT_EQ(c.services[0].secret, "s3cr3t-value");
    EXPECT_EQ(c.services[0].intervalSeconds, 120);
    EXPECT_EQ(c.services[0].IntervalMinutes(), 2);
    EXPECT_EQ(c.services[0].url, "https://radmon.org");
    EXPECT_EQ(c.services[2].longitude, "-139.25");
    EXPECT_TRUE(c.services[2].usv);
    EXPECT_EQ(c.services[2].intervalSeconds, 300);
    EXPECT_EQ(c.services[3].intervalSeconds, 150);
    EXPECT_EQ(c.services[3].IntervalMinutes(), 3);
    EXPECT_EQ(c.services[4].secret, "s3cr3t-value");
    EXPECT_EQ(c.services[5].url, "http://127.0.0.1:8086");
    EXPECT_EQ(c.services[5].database, "geiger");
    EXPECT_EQ(c.services[5].user, "writer");
    EXPECT_TRUE(c.services[5].passwordFile);
    EXPECT_EQ(c.services[5].secret, "s3cr3t-value");
    EXPECT_TRUE(c.services[6].minutes);
}

struct BadCase {
    const char* text;
    const char* says;  // part of the message
};

TEST_F(UploadConfigTest, MistakesAreRefusedWithTheLineAndNeverTheValue) {
    const BadCase cases[] = {
        {"[radmon]\nuser = ann\n", "uploads.ini:1: [radmon] password-file is missing"},
        {"[radmon]\nuser = ann\npassword = hunter2\n", ":3: a secret is never written here"},
        {"[maps]\n", ":1: no service [maps]"},
        {"user = x\n", ":1: a key before any [service]"},
        {"[gmcmap]\naccount = 1\ncounter = 2\ncolour = hunter2\n", "no key \"colour\" in [gmcmap]"},
        {"[gmcmap]\naccount=1\ncounter=2\n[gmcmap]\n", ":4: [gmcmap] is given twice"},
        {"[sensor.community]\nnode = 1\ninterval = 60\n", "interval is at least 150 s"},
        {"[radmon]\nuser=a\npassword-file=secret.txt\ninterval = soon\n",
         "interval needs a number"},
        {"[safecast]\napi-key-file = secret.txt\nlatitude = north\nlongitude = 1\n",
         "latitude and longitude need numbers"},
        {"[influxdb]\nurl = ftp://db\n", "url must begin with http"},
        {"[influxdb]\nurl = http://\ndatabase = d\n", "url needs a host after http://"},
        {"[webhook]\nurl = https:///hook\n", "url needs a host after https://"},
        {"[webhook]\nurl = http://hook host/x\n", "url holds a blank"},
        {"[influxdb]\nurl = http://db\n", "either database (v1) or org"},
        {"[influxdb]\nurl = http://db\norg = o\nbucket = b\n",
         "v2 needs org, bucket and token-file"},
        {"[influxdb]\nurl = http://db\ndatabase = d\nuser = ann\n",
         "user and password-file go together"},
        {"[influxdb]\nurl = http://db\ndatabase = d\npassword-file = secret.txt\n",
         "user and password-file go together"},
        {"[influxdb]\nurl = http://db\norg = o\nbucket = b\ntoken-file = secret.txt\nuser = a\n"
         "password-file = secret.txt\n",
         ":7: give password-file (v1) or token-file, not both"},
        {"[influxdb]\nurl = http://db\norg = o\nbucket = b\nuser = a\npassword-file = secret.txt\n",
         "user and password-file are v1's"},
        {"[influxdb]\nurl = http://db\ndatabase = d\npassword = hunter2\n",
         "name a file with password-file"},
        {"[webhook]\nminutes = yes\n", "url is missing"},
        {"[webhook]\nurl = http://x\nminutes = hunter2\n", "minutes is yes or no"},
        {"[radmon]\nuser = a\npassword-file = missing.txt\n", "No such file"},
        {"[radmon\n", "ends in \"]\""},
        {"[radmon]\njust words\n", "\"key = value\""},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        UploadConfig config;
        std::string error;
        EXPECT_FALSE(Parse(c.text, &config, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    }
}

TEST_F(UploadConfigTest, SecretFilesOthersCanReadOrThatHoldNothingAreRefused) {
    Secret("group.txt", "s3cr3t-value\n", 0640);
    Secret("world.txt", "s3cr3t-value\n", 0604);
    Secret("empty.txt", "\nsecond\n", 0600);
    ASSERT_EQ(::mkdir((folder_ + "/folder").c_str(), 0700), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"group.txt", "can be read by other users"},
        {"world.txt", "can be read by other users"},
        {"empty.txt", "holds no secret on its first line"},
        {"folder", "is not a regular file"},
    };
    for (const auto& [file, says] : cases) {
        SCOPED_TRACE(file);
        UploadConfig config;
        std::string error;
        EXPECT_FALSE(
            Parse(std::string("[opensensemap]\nbox=b\nsensor=s\ntoken-file=") + file + "\n",
                  &config, &error));
        EXPECT_NE(error.find(says), std::string::npos) << error;
        EXPECT_EQ(error.find("s3cr3t"), std::string::npos) << error;
    }
}

TEST_F(UploadConfigTest, ASecretHandedToAServiceIsReadFromItsCredentialsFolder) {
    // As systemd names the folder of an escaped instance, backslash and all.
    const std::string credentials = folder_ + "/vextrion@USB\\x20Audio.service";
    ASSERT_EQ(::mkdir(credentials.c_str(), 0700), 0);
    Secret("vextrion@USB\\x20Audio.service/token", "credential-token\n", 0600);
    const std::string text =
        "[opensensemap]\nbox=b\nsensor=s\ntoken-file = $CREDENTIALS_DIRECTORY/token\n";
    UploadConfig config;
    std::string error;
    ::setenv("CREDENTIALS_DIRECTORY", credentials.c_str(), 1);
    EXPECT_TRUE(Parse(text, &config, &error)) << error;
    ASSERT_EQ(config.services.size(), 1u);
    EXPECT_EQ(config.services[0].secret, "credential-token");
    ::unsetenv("CREDENTIALS_DIRECTORY");
    UploadConfig outside;
    EXPECT_FALSE(Parse(text, &outside, &error));
    EXPECT_NE(error.find(":1: [opensensemap] \"$CREDENTIALS_DIRECTORY/token\": "
                         "CREDENTIALS_DIRECTORY is not set"),
              std::string::npos)
        << error;
}

TEST_F(UploadConfigTest, TheFileIsReadFromDisk) {
    std::ofstream(folder_ + "/uploads.ini") << "[webhook]\r\nurl = http://127.0.0.1:9/hook\r\n";
    UploadConfig c;
    std::string error;
    ASSERT_TRUE(LoadUploadConfig(folder_ + "/uploads.ini", &c, &error)) << error;
    ASSERT_EQ(c.services.size(), 1u);
    EXPECT_EQ(c.services[0].url, "http://127.0.0.1:9/hook");
    EXPECT_FALSE(LoadUploadConfig(folder_ + "/none.ini", &c, &error));
    EXPECT_NE(error.find("none.ini"), std::string::npos);
}

TEST(Secrets, BasicCredentialsAreBase64OfUserColonPasswordAndAreRedactedAsThePassword) {
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"Aladdin", "open sesame"}, "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {{"a", "b"}, "YTpi"},
        {{"ab", "c"}, "YWI6Yw=="},
        {{"ab", "cd"}, "YWI6Y2Q="},
        {{"w", "\xC2\xB5Sv"}, "dzrCtVN2"},
    };
    for (const auto& [login, base64] : cases)
        EXPECT_EQ(BasicCredentials(login.first, login.second), base64);
    Redactor r;
    r.Add("open sesame");
    r.Add(BasicCredentials("Aladdin", "open sesame"));
    EXPECT_EQ(
        r.Redact("Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ== p=open%20sesame open sesame"),
        "Authorization: Basic *** p=*** ***");
}

}  // namespace
}  // namespace vx
