/*
 * Runs a small HTTP server on a background thread so that tests can see what a client sends. The
 * constructor binds a loopback port and starts Serve, which waits on the listening socket and a
 * wake pipe and passes each connection to Handle. Handle reads one request, stores it, asks the
 * answer function for a reply and sends that. The mutex guards the stored requests and the answer
 * function, which the tests share with the thread. The destructor wakes and joins the thread
 * before closing the descriptors it uses.
 */
#include "http_stub.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vx::test {

namespace {

std::string Lower(std::string s) {
    // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values, which
    // it does not allow.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        default:
            return "Status";
    }
}

// Reads until `fd` is idle for `ms` or closes; false when nothing more comes.
bool ReadMore(int fd, std::string& data, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char buffer[16384];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    data.append(buffer, static_cast<size_t>(n));
    return true;
}

}  // namespace

std::string StubRequest::Header(const std::string& name) const {
    // The colon is part of the match, so "Content" does not find "Content-Length". The first match
    // wins, and a missing header reads the same as an empty one.
    const std::string want = Lower(name) + ":";
    for (const std::string& h : headers)
        if (Lower(h.substr(0, want.size())) == want) {
            size_t v = want.size();
            while (v < h.size() && h[v] == ' ') ++v;
            return h.substr(v);
        }
    return {};
}

HttpStub::HttpStub(std::function<StubReply(const StubRequest&)> answer)
    : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // sin_port is still 0, so the system picks a free port, and getsockname writes it back into a.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return;
    port_ = ntohs(a.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0) return;
    // Started last, because Serve uses the listener and the pipe at once.
    thread_ = std::thread([this] { Serve(); });
}

HttpStub::~HttpStub() {
    if (thread_.joinable()) {
        const char c = 0;
        // Nobody reads this byte, so the pipe stays readable: it ends a delayed reply in Handle
        // and then the loop in Serve as well.
        if (::write(wake_[1], &c, 1) < 0) {
        }
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
}

std::vector<StubRequest> HttpStub::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpStub::SetAnswer(std::function<StubReply(const StubRequest&)> answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

bool HttpStub::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard lock(mutex_);
            if (requests_.size() >= count) return true;
        }
        // Sleeps with the lock released, so Handle can store a request meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void HttpStub::Serve() {
    while (true) {
        pollfd p[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        // Looked at before accepting, so a stop wins over a connection that is waiting at the same
        // time.
        if (p[1].revents) return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Handle(fd);
        ::close(fd);
    }
}

void HttpStub::Handle(int fd) {
    std::string data;
    size_t end = std::string::npos;
    // The head may come in pieces, so the data is searched again after each read. Five seconds of
    // silence drop the connection, and nothing is stored.
    while ((end = data.find("\r\n\r\n")) == std::string::npos)
        if (!ReadMore(fd, data, 5000)) return;
    StubRequest q;
    std::string head = data.substr(0, end);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t s1 = first.find(' '), s2 = first.rfind(' ');
    q.method = first.substr(0, s1);
    // The target lies between the first and last space: "GET /a?b=1 HTTP/1.1" gives "/a?b=1".
    q.target = first.substr(s1 + 1, s2 - s1 - 1);
    size_t length = 0;
    while (lineEnd != std::string::npos) {
        const size_t next = head.find("\r\n", lineEnd + 2);
        // lineEnd is the break before this header, and + 2 steps over it. The last header has no
        // break after it, so it takes the rest of head.
        q.headers.push_back(head.substr(
            lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2));
        lineEnd = next;
    }
    if (const std::string l = q.Header("Content-Length"); !l.empty()) length = std::stoul(l);
    q.body = data.substr(end + 4);
    // The first read may already have brought part of the body. If the client stops early, the
    // short body is stored as it is.
    while (q.body.size() < length && ReadMore(fd, q.body, 5000)) {
    }
    std::function<StubReply(const StubRequest&)> answer;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(q);
        // Copied so that it runs without the lock; a slow answer then does not hold up Requests()
        // or SetAnswer().
        answer = answer_;
    }
    const StubReply r = answer ? answer(q) : StubReply{};
    if (r.delay.count() > 0) {
        // Interruptible by the end of the test: the wake pipe ends the wait.
        pollfd p{wake_[0], POLLIN, 0};
        // Leaves without a reply, and Serve closes the connection.
        if (::poll(&p, 1, static_cast<int>(r.delay.count())) > 0) return;
    }
    const std::string reply = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) +
                              "\r\nContent-Length: " + std::to_string(r.body.size()) +
                              "\r\nConnection: close\r\n\r\n" + r.body;
    size_t sent = 0;
    while (sent < reply.size()) {
        // May take just part of the reply, hence the loop. MSG_NOSIGNAL turns a client that has
        // gone into an error here instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace vx::test
