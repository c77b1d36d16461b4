// net_client.cpp — non-blocking client connections, plain or TLS (GnuTLS).
//
// The name is looked up by getaddrinfo on a detached helper thread, so that
// lookups go through the system's own resolver configuration (hosts file,
// nsswitch, DNS) exactly as every other program's do; the thread shares only
// its result record with the caller and drops it when the caller has gone.
// Sockets are non-blocking; every call here returns at once.
#include "platform/net_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

namespace {

// One resolved endpoint: the raw socket address and its length, ready for connect, and a text form
// used in error messages.
struct Address {
    sockaddr_storage sa{};
    socklen_t len = 0;
    std::string text;  // "1.2.3.4:80" or "[::1]:80"
};

// What the helper thread finds; shared with it until both are done.
struct Lookup {
    // Guards every field below. The helper thread fills them all in one step under this lock, and
    // Step reads them under it.
    std::mutex lock;
    // Set last. Until it is true, Step leaves the client in NetResolving.
    bool done = false;
    std::string resolveError;  // empty when the name resolved
    std::string trustError;    // empty when the trusted certificates loaded (TLS only)
    std::vector<Address> addresses;
    // Owned here until Step takes it and nulls this pointer. The destructor therefore frees only
    // credentials that no client took, for example when the client was closed before the lookup
    // finished.
    gnutls_certificate_credentials_t cred = nullptr;
    ~Lookup() {
        if (cred) gnutls_certificate_free_credentials(cred);
    }
};

// One connection's state machine. It moves NetResolving, then NetConnecting, then NetHandshaking
// (TLS only), then NetReady. It can enter NetFailed from any stage, with fault and detail
// recording why.
struct Client {
    std::string host;
    int port = 0;
    bool tls = false;
    NetStage stage = NetResolving;
    NetFault fault = NetFaultNone;
    std::string detail;
    std::shared_ptr<Lookup> lookup;
    std::vector<Address> addresses;
    // ConnectNext moves this past each address it tries, so while a socket is open, next - 1
    // indexes that socket's address.
    size_t next = 0;            // the next address to try
    std::string connectErrors;  // why the addresses tried so far refused
    int fd = -1;
    gnutls_certificate_credentials_t cred = nullptr;
    gnutls_session_t session = nullptr;

    // The session goes before the socket it runs over, and the credentials it points at are freed
    // last.
    ~Client() {
        if (session) gnutls_deinit(session);
        if (fd >= 0) close(fd);
        if (cred) gnutls_certificate_free_credentials(cred);
    }
    // Returns NetFailed, so callers can write return c.Fail(...) directly.
    NetStage Fail(NetFault f, const std::string& why) {
        fault = f;
        detail = why;
        stage = NetFailed;
        return stage;
    }
};

// Never destroyed: connections held by program-wide state are closed by
// that state's destructors at exit, in no order against this file's.
std::mutex& TableLock = *new std::mutex;
std::map<int, std::unique_ptr<Client>>& Clients = *new std::map<int, std::unique_ptr<Client>>;
// Handles start at 1. If the counter ever overflows, it goes back to 1.
int NextHandle = 1;

// Holds the table lock only for the search itself.
Client* Find(int handle) {
    std::lock_guard<std::mutex> g(TableLock);
    const auto it = Clients.find(handle);
    return it == Clients.end() ? nullptr : it->second.get();
}

// Writes IPv4 as a.b.c.d:port. Any other family is read as IPv6 and written as [addr]:port.
std::string AddressText(const sockaddr* sa) {
    char buf[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (sa->sa_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(sa);
        inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
        return std::string(buf) + ":" + std::to_string(port);
    }
    const auto* a = reinterpret_cast<const sockaddr_in6*>(sa);
    inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
    port = ntohs(a->sin6_port);
    return "[" + std::string(buf) + "]:" + std::to_string(port);
}

// True for a numeric IPv4 or IPv6 address. The buffer is sized for the larger of the two.
bool IsAddressLiteral(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// The helper thread's work: the addresses of the name (IPv4 first) and, for
// TLS, the trusted certificates (reading the system's bundle takes longer
// than a frame may).
void LookUp(std::shared_ptr<Lookup> out, std::string host, int port, bool tls, std::string trustFile) {
    // Results are built in locals and published all at once at the end. The lock is therefore held
    // only briefly, and Step never sees a partial result.
    std::vector<Address> found;
    std::string resolveError, trustError;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (rc != 0 || !list) {
        // For EAI_SYSTEM the reason is in errno, not in the return code.
        resolveError = rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc);
    } else {
        // Two passes over the list. The first keeps only IPv4 and the second only IPv6, so every
        // IPv4 address is tried before any IPv6 one. Within each family the resolver's order is
        // kept.
        for (int pass = 0; pass < 2; ++pass)
            for (const addrinfo* a = list; a; a = a->ai_next) {
                if ((a->ai_family == AF_INET) != (pass == 0)) continue;
                if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
                Address ad;
                std::memcpy(&ad.sa, a->ai_addr, a->ai_addrlen);
                ad.len = a->ai_addrlen;
                ad.text = AddressText(a->ai_addr);
                found.push_back(ad);
            }
        freeaddrinfo(list);
        if (found.empty()) resolveError = "no IPv4 or IPv6 address";
    }
    gnutls_certificate_credentials_t cred = nullptr;
    // Certificates are loaded only when the name resolved, so a failed lookup leaves cred null.
    if (tls && resolveError.empty()) {
        int loaded = -1;
        if (gnutls_certificate_allocate_credentials(&cred) == GNUTLS_E_SUCCESS) {
            loaded = trustFile.empty()
                         ? gnutls_certificate_set_x509_system_trust(cred)
                         : gnutls_certificate_set_x509_trust_file(cred, trustFile.c_str(), GNUTLS_X509_FMT_PEM);
        }
        // Both loaders return the number of certificates loaded, or a negative error. A bundle
        // that yields zero certificates therefore fails too.
        if (loaded <= 0) {
            trustError = "no trusted certificates could be read from " +
                         (trustFile.empty() ? std::string("the system's store") : trustFile);
            if (cred) gnutls_certificate_free_credentials(cred);
            cred = nullptr;
        }
    }
    // If the client has already been closed, out is the last reference. Its destructor then frees
    // cred when this thread returns.
    std::lock_guard<std::mutex> g(out->lock);
    out->addresses = std::move(found);
    out->resolveError = resolveError;
    out->trustError = trustError;
    out->cred = cred;
    out->done = true;
}

// Starts connecting to the next address; false when none is left.
bool ConnectNext(Client& c) {
    // When socket creation or an immediate connect fails, the reason is appended to connectErrors
    // and the next address is tried. EINPROGRESS is the normal reply of a non-blocking connect and
    // counts as started.
    while (c.next < c.addresses.size()) {
        const Address& a = c.addresses[c.next++];
        const int fd = socket(a.sa.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            c.connectErrors += (c.connectErrors.empty() ? "" : "; ") + a.text + ": " + std::strerror(errno);
            continue;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&a.sa), a.len) == 0 || errno == EINPROGRESS) {
            c.fd = fd;
            return true;
        }
        c.connectErrors += (c.connectErrors.empty() ? "" : "; ") + a.text + ": " + std::strerror(errno);
        close(fd);
    }
    return false;
}

// Sends without SIGPIPE (the game does not ignore it).
ssize_t Push(gnutls_transport_ptr_t p, const void* data, size_t size) {
    // The descriptor travels inside GnuTLS's transport pointer as an integer, as set up in
    // StartTls.
    return send(int(reinterpret_cast<intptr_t>(p)), data, size, MSG_NOSIGNAL);
}

ssize_t Pull(gnutls_transport_ptr_t p, void* data, size_t size) {
    return recv(int(reinterpret_cast<intptr_t>(p)), data, size, 0);
}

// Prepares a TLS session over the connected socket and moves to NetHandshaking. The handshake
// itself runs in Handshake.
NetStage StartTls(Client& c) {
    // GNUTLS_NONBLOCK makes GnuTLS report GNUTLS_E_AGAIN instead of waiting on the socket.
    if (gnutls_init(&c.session, GNUTLS_CLIENT | GNUTLS_NONBLOCK | GNUTLS_NO_SIGNAL) != GNUTLS_E_SUCCESS) {
        // Nulled so the destructor does not deinit a session that was never made.
        c.session = nullptr;
        return c.Fail(NetFaultTls, "no TLS session");
    }
    int rc = gnutls_set_default_priority(c.session);
    if (rc == GNUTLS_E_SUCCESS) rc = gnutls_credentials_set(c.session, GNUTLS_CRD_CERTIFICATE, c.cred);
    // The server's name goes out only for names, never for addresses.
    if (rc == GNUTLS_E_SUCCESS && !IsAddressLiteral(c.host))
        rc = gnutls_server_name_set(c.session, GNUTLS_NAME_DNS, c.host.data(), c.host.size());
    if (rc != GNUTLS_E_SUCCESS) return c.Fail(NetFaultTls, gnutls_strerror(rc));
    // The handshake fails unless the chain ends at a trusted authority and
    // the certificate names this host (or holds this address).
    gnutls_session_set_verify_cert(c.session, c.host.c_str(), 0);
    gnutls_transport_set_ptr(c.session, reinterpret_cast<gnutls_transport_ptr_t>(intptr_t(c.fd)));
    gnutls_transport_set_push_function(c.session, Push);
    gnutls_transport_set_pull_function(c.session, Pull);
    // Zero turns off GnuTLS's own handshake time limit.
    gnutls_handshake_set_timeout(c.session, 0);  // the caller keeps the time
    c.stage = NetHandshaking;
    return c.stage;
}

// Loops so that non-fatal alerts are retried at once. On GNUTLS_E_AGAIN it returns the unchanged
// stage, and a later Step resumes the handshake.
NetStage Handshake(Client& c) {
    for (;;) {
        const int rc = gnutls_handshake(c.session);
        if (rc == GNUTLS_E_SUCCESS) {
            c.stage = NetReady;
            return c.stage;
        }
        if (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED) return c.stage;
        if (rc == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
            std::string why = "certificate not trusted";
            gnutls_datum_t text{};
            // The readable reason for the failed check becomes the fault detail. GnuTLS allocates
            // the text, and gnutls_free releases it.
            if (gnutls_certificate_verification_status_print(gnutls_session_get_verify_cert_status(c.session),
                                                             GNUTLS_CRT_X509, &text, 0) == GNUTLS_E_SUCCESS) {
                why = reinterpret_cast<const char*>(text.data);
                gnutls_free(text.data);
            }
            return c.Fail(NetFaultUntrusted, why);
        }
        if (gnutls_error_is_fatal(rc)) return c.Fail(NetFaultTls, gnutls_strerror(rc));
        // A warning alert: go on with the handshake.
    }
}

// Goes as far as it can without blocking, and may pass through several stages in one call, for
// example from resolved to connected to part of the handshake.
NetStage Step(Client& c) {
    if (c.stage == NetResolving) {
        {
            std::lock_guard<std::mutex> g(c.lookup->lock);
            if (!c.lookup->done) return c.stage;
            c.addresses = std::move(c.lookup->addresses);
            // Credentials change owner before the error checks. The Lookup's pointer is nulled so
            // that only the Client frees them.
            c.cred = c.lookup->cred;
            c.lookup->cred = nullptr;
            if (!c.lookup->resolveError.empty()) return c.Fail(NetFaultResolve, c.host + ": " + c.lookup->resolveError);
            if (c.tls && !c.cred) return c.Fail(NetFaultTls, c.lookup->trustError);
        }
        // Safe to drop: done is true, so the helper thread has finished with the record.
        c.lookup.reset();
        c.stage = NetConnecting;
    }
    // A refused address closes its socket and loops, so the next address is tried within the same
    // call.
    while (c.stage == NetConnecting) {
        if (c.fd < 0 && !ConnectNext(c)) return c.Fail(NetFaultConnect, c.connectErrors);
        pollfd p{c.fd, POLLOUT, 0};
        // A zero time-out only tests readiness. Not yet writable means the connect is still in
        // progress.
        if (poll(&p, 1, 0) == 0) return c.stage;
        int err = 0;
        socklen_t len = sizeof err;
        // SO_ERROR holds the outcome of the non-blocking connect, where 0 means connected. If
        // getsockopt itself fails, its errno is used instead.
        if (getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) {
            c.connectErrors += (c.connectErrors.empty() ? "" : "; ") + c.addresses[c.next - 1].text + ": " +
                               std::strerror(err);
            close(c.fd);
            c.fd = -1;
            continue;
        }
        const int one = 1;
        // Turns off Nagle's algorithm, so small writes go out at once instead of waiting to be
        // merged.
        setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (!c.tls) c.stage = NetReady;
        else StartTls(c);
    }
    // After StartTls in the loop above, the handshake begins in this same call.
    if (c.stage == NetHandshaking) Handshake(c);
    return c.stage;
}

}  // namespace

// Always returns a new handle, even when opening fails at once. An empty host or an out-of-range
// port fails without starting a thread, and the failure shows through NetClientStep and
// NetClientFault.
int NetClientOpen(const std::string& host, int port, bool tls, const std::string& trustFile) {
    auto c = std::make_unique<Client>();
    c->host = host;
    c->port = port;
    c->tls = tls;
    c->lookup = std::make_shared<Lookup>();
    if (host.empty() || port < 1 || port > 65535) {
        c->Fail(NetFaultResolve, "no host");
    } else {
        try {
            // The thread gets its own reference to the record and its own copies of the strings,
            // so it can outlive the client.
            std::thread(LookUp, c->lookup, host, port, tls, trustFile).detach();
        } catch (const std::exception& e) {
            c->Fail(NetFaultResolve, std::string("no helper thread: ") + e.what());
        }
    }
    std::lock_guard<std::mutex> g(TableLock);
    const int handle = NextHandle++;
    if (NextHandle <= 0) NextHandle = 1;
    Clients[handle] = std::move(c);
    return handle;
}

// An unknown or closed handle reads as NetFailed.
NetStage NetClientStep(int client) {
    Client* c = Find(client);
    if (!c) return NetFailed;
    return Step(*c);
}

NetFault NetClientFault(int client, std::string& detail) {
    Client* c = Find(client);
    if (!c) {
        detail = "no connection";
        return NetFaultConnect;
    }
    detail = c->detail;
    return c->fault;
}

// Returns the number of bytes taken from bytes[from..]. It returns 0 when the socket cannot take
// more yet, or when nothing remains after from. It returns -1 when the client is unknown, not
// ready, or has just failed. For example, with 100 bytes and from 0, a send of 60 returns 60, and
// the caller calls again with from 60.
long NetClientSend(int client, const std::string& bytes, size_t from) {
    Client* c = Find(client);
    if (!c || c->stage != NetReady) return -1;
    if (from >= bytes.size()) return 0;
    const char* data = bytes.data() + from;
    const size_t size = bytes.size() - from;
    if (c->session) {
        const ssize_t n = gnutls_record_send(c->session, data, size);
        if (n >= 0) return long(n);
        if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) return 0;
        c->Fail(NetFaultWrite, gnutls_strerror(int(n)));
        return -1;
    }
    const ssize_t n = send(c->fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return long(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    c->Fail(NetFaultWrite, std::strerror(errno));
    return -1;
}

// Returns the number of bytes appended to out, or 0 when nothing is there yet. Otherwise it
// returns NetEndOfData for an orderly close, NetCutOff when the TCP stream ended without TLS's
// closing alert, or NetBroken for an error or a client that is not ready.
long NetClientReceive(int client, std::string& out, size_t max) {
    Client* c = Find(client);
    if (!c || c->stage != NetReady) return NetBroken;
    if (max == 0) return 0;
    std::vector<char> buf(max);
    if (c->session) {
        const ssize_t n = gnutls_record_recv(c->session, buf.data(), max);
        if (n > 0) {
            out.append(buf.data(), size_t(n));
            return long(n);
        }
        if (n == 0) return NetEndOfData;
        if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) return 0;
        if (n == GNUTLS_E_PREMATURE_TERMINATION) return NetCutOff;
        if (!gnutls_error_is_fatal(int(n))) return 0;
        c->Fail(NetFaultRead, gnutls_strerror(int(n)));
        return NetBroken;
    }
    const ssize_t n = recv(c->fd, buf.data(), max, MSG_DONTWAIT);
    if (n > 0) {
        out.append(buf.data(), size_t(n));
        return long(n);
    }
    if (n == 0) return NetEndOfData;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    c->Fail(NetFaultRead, std::strerror(errno));
    return NetBroken;
}

// Blocks for up to ms until the socket is likely ready for the next Step, send or receive. While
// resolving there is no socket to poll, so it sleeps at most 5 ms and the caller checks the lookup
// again soon.
void NetClientWait(int client, bool toSend, int ms) {
    Client* c = Find(client);
    if (!c || c->stage == NetFailed) return;
    if (c->stage == NetResolving || c->fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms < 5 ? ms : 5));
        return;
    }
    short events = POLLIN;
    if (c->stage == NetConnecting || toSend) events = POLLOUT;
    // During the handshake, GnuTLS reports whether it last stopped on a write (1) or a read (0),
    // so the poll waits for the right event.
    if (c->stage == NetHandshaking && gnutls_record_get_direction(c->session) == 1) events = POLLOUT;
    // Data GnuTLS has already decrypted and buffered does not show on the socket, so polling would
    // wait for bytes that are already here.
    if (c->stage == NetReady && c->session && !toSend && gnutls_record_check_pending(c->session) > 0) return;
    pollfd p{c->fd, events, 0};
    poll(&p, 1, ms);
}

// The client is taken out under the table lock and destroyed on leaving the function, after the
// lock is released. TLS teardown and closing the socket therefore never hold the table lock, and a
// helper thread that is still running keeps only its own record.
void NetClientClose(int client) {
    std::unique_ptr<Client> gone;
    {
        std::lock_guard<std::mutex> g(TableLock);
        const auto it = Clients.find(client);
        if (it == Clients.end()) return;
        gone = std::move(it->second);
        Clients.erase(it);
    }
}

}  // namespace plat
