// The link's MQTT 5 CONNECT, and a broker of 3.1.1 only: no Mosquitto can be made to refuse
// MQTT 5, so a listener of the test's own answers the CONNECTs as such a broker does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fleet/mqtt_link.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// The protocol level of each CONNECT that came, in order. The first (5) gets 3.1.1's
// "unacceptable protocol version" and the connection closed; the next one is accepted.
class OldBroker {
  public:
    OldBroker() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~OldBroker() {
        stop_ = true;
        thread_.join();
        for (const int fd : open_) ::close(fd);
        ::close(listener_);
    }
    int port() const { return port_; }
    std::vector<int> levels() const {
        std::lock_guard lock(mutex_);
        return levels_;
    }

  private:
    void Serve() {
        for (int served = 0; served < 2 && !stop_;) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            unsigned char packet[512];
            // A CONNECT of our size comes in one piece on loopback: 0x10, its length, "\0\4MQTT",
            // then the level.
            const ssize_t got = ::recv(fd, packet, sizeof packet, 0);
            if (got < 10 || packet[0] != 0x10) {
                ::close(fd);
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                levels_.push_back(packet[8]);
            }
            const unsigned char refuse[] = {0x20, 0x02, 0x00, 0x01};
            const unsigned char accept[] = {0x20, 0x02, 0x00, 0x00};
            if (packet[8] == 5) {
                ::send(fd, refuse, sizeof refuse, MSG_NOSIGNAL);
                ::close(fd);
            } else {
                ::send(fd, accept, sizeof accept, MSG_NOSIGNAL);
                open_.push_back(fd);  // left open: the link is up
            }
            ++served;
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<int> levels_;
    std::vector<int> open_;
    std::thread thread_;
};

TEST(MqttProtocol, ABrokerOfMqtt311OnlyIsSpokenToIn311) {
    OldBroker broker;
    MqttOptions o;
    o.url = {false, "127.0.0.1", broker.port()};
    o.id = "old";
    o.firstRetry = 100ms;
    std::vector<std::string> notes;
    MqttLink link(o, [&](const std::string& line) { notes.push_back(line); });
    std::string error;
    ASSERT_TRUE(link.Start(10s, &error)) << error;
    EXPECT_TRUE(link.Stats().connected);
    EXPECT_EQ(broker.levels(), (std::vector<int>{5, 4}));
    link.Finish(100ms);
}

}  // namespace
}  // namespace vx
