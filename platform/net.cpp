// net.cpp — blocking TCP streams over POSIX sockets, with time-outs.
//
// A loopback listener and its connections, which tests use to play a
// server. A handle is the socket's descriptor + 1, so
// that 0 can mean "none". Every wait is bounded by poll().
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/platform.h"

namespace plat {

// A handle is the descriptor plus one, so descriptor 0 becomes handle 1, and a handle of 0 or
// below names no socket.
static int Fd(int conn) { return conn - 1; }

// Uses the steady clock, so deadlines do not move when the wall clock is set.
static int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits until fd is ready for the events, at most until deadline (ms).
// 1 ready, 0 timed out, -1 error.
static int WaitFor(int fd, short events, int64_t deadline) {
    for (;;) {
        // The remaining time is worked out again on every pass, so a poll cut short by a signal
        // goes on with only what is left of the budget, not the whole time-out again.
        const int64_t left = deadline - NowMs();
        if (left <= 0) return 0;
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return 0;
        return 1;
    }
}

// Returns true only once every byte has gone, and true at once for an empty string. It returns
// false for a bad handle, a send error, or a deadline that runs out while waiting between partial
// sends. The deadline covers the whole write, not each send.
bool NetWrite(int conn, const std::string& bytes, int timeoutMs) {
    if (conn <= 0) return false;
    const int64_t deadline = NowMs() + timeoutMs;
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes writing to a closed peer fail with EPIPE instead of raising SIGPIPE.
        const ssize_t n = send(Fd(conn), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitFor(Fd(conn), POLLOUT, deadline) != 1) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Returns the number of bytes appended to out, at most max. It returns 0 when the peer has closed
// the stream, since recv then reads nothing. It returns -1 for a bad handle or max, a time-out or
// an error.
int NetRead(int conn, std::string& out, int max, int timeoutMs) {
    if (conn <= 0 || max <= 0) return -1;
    if (WaitFor(Fd(conn), POLLIN, NowMs() + timeoutMs) != 1) return -1;
    std::vector<char> buf(static_cast<size_t>(max));
    for (;;) {
        const ssize_t n = recv(Fd(conn), buf.data(), buf.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        out.append(buf.data(), size_t(n));
        return int(n);
    }
}

void NetClose(int conn) {
    if (conn > 0) close(Fd(conn));
}

int NetListen(int port, int& boundPort) {
    boundPort = 0;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    const int one = 1;
    // Lets a test bind again a port whose earlier connections are still closing.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return 0;
    }
    boundPort = ntohs(a.sin_port);
    return fd + 1;
}

// Returns 0 on time-out, on a bad listener or when accept fails; otherwise it returns the new
// connection's handle.
int NetAccept(int listener, int timeoutMs) {
    if (listener <= 0) return 0;
    if (WaitFor(Fd(listener), POLLIN, NowMs() + timeoutMs) != 1) return 0;
    const int fd = accept4(Fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return fd >= 0 ? fd + 1 : 0;
}

}  // namespace plat
