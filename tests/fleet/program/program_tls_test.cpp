// mqtts:// with a CA of the test's own and a password file, against Mosquitto's TLS listener.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "../servers.h"
#include "../subscriber.h"
#include "headless/click_recording.h"
#include "headless/run_support.h"
#include "headless/temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// True only when the command exits with status 0. The text goes to the shell as it stands, so a
// path holding a backslash must be quoted by the caller.
bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A CA and a certificate for localhost and 127.0.0.1 signed by it, in `dir`.
bool MakeCertificates(const std::string& dir, const std::string& name) {
    const std::string ca = dir + "/" + name;
    // The steps run in order and stop at the first failure: the CA's key and certificate must
    // exist before they can sign the server's request. Each file name starts with `name`, so two
    // sets can share one folder: "good" gives good-ca.pem and good-server.pem.
    return Shell(
               "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
               " -subj /CN=" +
               name + " -keyout " + ca + "-ca.key -out " + ca + "-ca.pem") &&
           Shell(
               "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "
               "/CN=localhost -keyout " +
               ca + "-server.key -out " + ca + "-server.csr") &&
           Shell("printf 'subjectAltName=DNS:localhost,IP:127.0.0.1' > " + ca + ".ext") &&
           Shell("openssl x509 -req -in " + ca + "-server.csr -CA " + ca + "-ca.pem -CAkey " + ca +
                 "-ca.key -CAcreateserial -days 2 -extfile " + ca + ".ext -out " + ca +
                 "-server.pem");
}

TEST(ProgramTls, MqttsWithTheCaAndThePasswordFile) {
    TempFolder folder;
    // Two unrelated CAs. The broker gets a certificate signed by "good"; "other" is a well-formed
    // CA that did not sign it, for the last run.
    ASSERT_TRUE(MakeCertificates(folder.path(), "good"));
    ASSERT_TRUE(MakeCertificates(folder.path(), "other"));
    const std::string passwords = folder / "passwords";
    ASSERT_TRUE(Shell("mosquitto_passwd -b -c " + passwords + " counter s3cret-pass"));
    const int tlsPort = FreePort();
    // The broker's own plain listener is for the test's subscriber.
    MosquittoBroker broker(folder.path(), "listener " + std::to_string(tlsPort) + " 127.0.0.1\n" +
                                              "cafile " + folder / "good-ca.pem" + "\ncertfile " +
                                              folder / "good-server.pem" + "\nkeyfile " +
                                              folder / "good-server.key" + "\npassword_file " +
                                              passwords + "\nallow_anonymous false\n");
    ASSERT_TRUE(broker.Start()) << broker.Log();
    ASSERT_TRUE(WaitForPort(tlsPort, kPatience)) << broker.Log();
    // Anonymous access is off, so the subscriber logs in too. It subscribes before the first run,
    // and its message count then grows across the runs.
    Subscriber states(broker.port(), "vextrion/tls/state", "", false, "counter", "s3cret-pass");
    ASSERT_TRUE(states.WaitSubscribed(kPatience)) << broker.Log();

    const std::string recording = folder / "rec.wav";
    // Two full minutes, at 40 and 50 clicks, so a successful run has two minutes to publish.
    ASSERT_TRUE(WriteClickRecording(recording, 2 * kFramesPerMinute, ClicksPerMinute({40, 50})));
    // Each temporary stream closes at the end of its statement, so the file is complete before its
    // mode is changed and a run reads it. The line end is not part of the password given to
    // mosquitto_passwd, so the good run also shows that it is dropped.
    std::ofstream(folder / "password") << "s3cret-pass\n";
    std::ofstream(folder / "wrong") << "not-the-one\n";
    // The owner's alone, as a password file must be.
    for (const char* name : {"password", "wrong"})
        ASSERT_EQ(::chmod((folder / name).c_str(), 0600), 0);
    const std::string url = "mqtts://localhost:" + std::to_string(tlsPort);
    // Only the CA, the password file and the environment differ between runs, so a different
    // outcome comes from one of these.
    auto run = [&](const std::string& ca, const std::string& passwordFile,
                   const std::vector<std::string>& environment = {}) {
        return RunVextrion({"--headless", "--fast", "--input", recording, "--data-dir",
                            folder.path(), "--mqtt", url, "--mqtt-ca", ca, "--mqtt-user", "counter",
                            "--mqtt-password-file", passwordFile, "--id", "tls"},
                           environment);
    };

    const ChildResult good = run(folder / "good-ca.pem", folder / "password");
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_TRUE(states.WaitFor([](const auto& m) { return m.size() >= 2; }, kPatience)) << good.err;

    // Both handed in as a service's credentials, in the folder systemd names after an escaped
    // instance (its backslash is what %d lost on the way through $VEXTRION_OPTIONS).
    const std::string credentials = folder / "vextrion@GM\\x20tube.service";
    // The quotes keep the shell from eating the backslash in the folder's name, and cp -p keeps
    // the password file's 0600 mode.
    ASSERT_TRUE(Shell("mkdir -m 700 '" + credentials + "' && cp -p " + folder / "good-ca.pem" +
                      " '" + credentials + "/ca.pem' && cp -p " + folder / "password" + " '" +
                      credentials + "/mqtt-password'"));
    // The paths are handed over unexpanded, one written $NAME and the other ${NAME}; the folder
    // itself is given only through the environment.
    const ChildResult handed =
        run("$CREDENTIALS_DIRECTORY/ca.pem", "${CREDENTIALS_DIRECTORY}/mqtt-password",
            {"CREDENTIALS_DIRECTORY=" + credentials});
    EXPECT_EQ(handed.exitCode, 0) << handed.err;
    // The count includes the first run's two messages: 2 + 2 = 4. Waiting for 2 again would pass
    // even if this run had published nothing.
    EXPECT_TRUE(states.WaitFor([](const auto& m) { return m.size() >= 4; }, kPatience))
        << handed.err;

    // The CA is the right one here, so the refusal has to come from the login and not from the TLS
    // handshake.
    const ChildResult wrongPassword = run(folder / "good-ca.pem", folder / "wrong");
    EXPECT_EQ(wrongPassword.exitCode, 1) << wrongPassword.err;
    EXPECT_NE(wrongPassword.err.find("not authorised"), std::string::npos) << wrongPassword.err;

    // The reverse case: the password is right, so only the CA can make the run fail, and the error
    // must name the broker by its URL.
    const ChildResult wrongCa = run(folder / "other-ca.pem", folder / "password");
    EXPECT_EQ(wrongCa.exitCode, 1) << wrongCa.err;
    EXPECT_NE(wrongCa.err.find("MQTT broker " + url), std::string::npos) << wrongCa.err;

    // Successful and failed runs alike must keep both passwords out of their error output.
    // Searching for "s3cret" alone also catches a password that was cut short.
    for (const ChildResult* r : {&good, &handed, &wrongPassword, &wrongCa}) {
        EXPECT_EQ(r->err.find("s3cret"), std::string::npos);
        EXPECT_EQ(r->err.find("not-the-one"), std::string::npos);
    }
}

}  // namespace
}  // namespace vx::test
