/*
 * Serves the metrics page over HTTP with libmicrohttpd, which has to be loaded before anything is
 * called through Microhttpd(). Start opens the listening socket itself and hands it to a daemon,
 * whose thread calls Answer for a request; Answer has Text build the page and Reply queue it. Two
 * things cross between that thread and the rest of the program: the snapshot, through a SeqCell,
 * and the upload source, under a mutex. Url() is of use only after Start has succeeded.
 */
#include "fleet/metrics_server.h"

#include "fleet/fleet_libraries.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vx {

namespace {

constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";
// Idle connections (slowloris) from one address take at most a few places, and none is kept
// long: a scrape from elsewhere always finds one free.
constexpr unsigned kConnectionLimit = 64;
constexpr unsigned kConnectionsPerAddress = 8;
constexpr unsigned kConnectionTimeoutSeconds = 3;

MHD_Result Reply(MHD_Connection* connection, unsigned status, const std::string& body,
                 const char* type) {
    // The body may be a temporary of the caller, gone before MHD sends it, so MHD has to take its
    // own copy.
    MHD_Response* response = Microhttpd().MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    Microhttpd().MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    const MHD_Result result = Microhttpd().MHD_queue_response(connection, status, response);
    // The queued response holds its own reference; this gives up only ours, and without it every
    // reply would leak one.
    Microhttpd().MHD_destroy_response(response);
    return result;
}

MHD_Result Answer(void* self, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t* uploadSize, void** context) {
    // A request with a body comes in several calls; it gets no page, and its body is not kept.
    static int first;
    // MHD calls first with only the headers read and `*context` null. The address of `first` just
    // marks that this call has been made; its value is never used.
    if (*context == nullptr) {
        *context = &first;
        return MHD_YES;
    }
    // Zero tells MHD that the whole piece was consumed. It calls again with size 0 once the body
    // has ended, and only then is the reply queued.
    if (*uploadSize != 0) {
        *uploadSize = 0;
        return MHD_YES;
    }
    const bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 ||
                     std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    if (std::strcmp(url, "/metrics") != 0)
        return Reply(connection, MHD_HTTP_NOT_FOUND, "Not found: the metrics are at /metrics\n",
                     "text/plain; charset=utf-8");
    // The path is checked before the method: a POST to /metrics gets 405, a POST elsewhere 404.
    // For HEAD the page is built all the same, and MHD sends only its headers.
    if (!get)
        return Reply(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Only GET\n",
                     "text/plain; charset=utf-8");
    return Reply(connection, MHD_HTTP_OK, static_cast<MetricsServer*>(self)->Text(), kContentType);
}

// A listening socket of our own, so a failure can say why (MHD only says that it failed).
// `host` and `port` get the address it is bound to: the one a name resolved to, the port the
// system chose for port 0.
int Listen(const HostPort& where, std::string* host, int* port, std::string* error) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(where.port);
    const int gai = ::getaddrinfo(where.host.c_str(), service.c_str(), &hints, &found);
    if (gai != 0) {
        *error = "metrics address " + where.host + ":" + service + ": unknown host (" +
                 ::gai_strerror(gai) + ")";
        return -1;
    }
    int fd = -1;
    int lastErrno = 0;
    // The first address that can be bound wins, so a name with several addresses still gets one
    // socket. When none works, the error tells why the last one failed.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastErrno = errno;
            continue;
        }
        // Lets a restarted program bind the port while connections of the previous run are still
        // in TIME_WAIT.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
            // Saved before close(), which may overwrite errno.
            lastErrno = errno;
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        *error = "metrics address " + where.host + ":" + service + ": " +
                 (lastErrno == EADDRINUSE ? std::string("the port is in use")
                                          : std::string(std::strerror(lastErrno)));
        return -1;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    char numeric[NI_MAXHOST] = {};
    char boundPort[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, numeric, sizeof numeric,
                      boundPort, sizeof boundPort, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        *host = numeric;
        *port = std::atoi(boundPort);
    } else {
        *host = where.host;
        *port = where.port;
    }
    return fd;
}

}  // namespace

MetricsServer::MetricsServer(std::string device, std::string version)
    : device_(std::move(device)), version_(std::move(version)) {}

MetricsServer::~MetricsServer() {
    // Stopping the daemon here ends its thread while the members that Text reads still exist. With
    // no daemon the library may not be loaded, so it is not called.
    if (daemon_) Microhttpd().MHD_stop_daemon(daemon_);
}

bool MetricsServer::Start(const HostPort& where, std::string* error) {
    if (!LoadMicrohttpd(error)) {
        *error = "--metrics: " + *error;
        return false;
    }
    const int fd = Listen(where, &host_, &port_, error);
    if (fd < 0) return false;
    daemon_ = Microhttpd().MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, 0, nullptr, nullptr, &Answer, this,
        MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, kConnectionsPerAddress, MHD_OPTION_CONNECTION_TIMEOUT,
        kConnectionTimeoutSeconds, MHD_OPTION_END);
    if (!daemon_) {
        ::close(fd);
        *error = "metrics address " + where.host + ":" + std::to_string(where.port) +
                 ": the HTTP server could not start";
        return false;
    }
    return true;
}

std::string MetricsServer::Url() const {
    // Only an IPv6 address has a colon in it, and it needs brackets to keep its colons apart from
    // the port's: ::1 with port 9000 becomes [::1]:9000.
    const bool v6 = host_.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_) + "/metrics";
}

void MetricsServer::Update(const MetricsSnapshot& snapshot) {
    snapshot_.Store(snapshot);
}

void MetricsServer::SetUploads(UploadBacklogSource source) {
    // Waits for a scrape that is still calling the old source, so the old one is out of use once
    // this returns.
    std::lock_guard lock(uploadsMutex_);
    uploads_ = std::move(source);
}

std::string MetricsServer::Text() const {
    std::string text = FormatMetrics(snapshot_.Load(), device_, version_);
    // The source is called with the lock held, so it must not call SetUploads itself: the mutex is
    // not recursive, and the thread would block on itself.
    std::lock_guard lock(uploadsMutex_);
    if (uploads_) text += FormatUploadMetrics(uploads_(), device_);
    return text;
}

}  // namespace vx
