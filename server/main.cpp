// main.cpp — mrdangleton-scores, the score server of the online tables.
//
// Serves the game's paths over HTTP or HTTPS (libmicrohttpd, which takes
// the game's requests with their bare LF line ends) from a SQLite file or a
// PostgreSQL database (several servers may share one). See Usage() for the
// options; --migrate-from copies one database into another and ends. Port 0 picks a free port; the line
// "listening on ADDRESS:PORT" on standard output tells which.
//
// Requests are read by a few threads polling every connection; password
// hashes run on their own workers (server/passwords) and uploaded replays
// are played again on the verifier's thread (server/verifier) while the
// connection waits suspended. Only the replay upload has a body, read here
// up to the size of a replay, with a bound on the bytes of every upload held
// at once. A watchdog closes any connection whose request (with its body)
// has not fully arrived in time, however slowly it trickles in. SIGTERM or
// SIGINT stops accepting, lets the requests in flight finish (for a bounded
// time; an upload still waiting for the verifier then is answered 503) and
// exits 0; SIGHUP reopens the log file.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "scores/replay.h"
#include "scores/scramble.h"
#include "server/copy.h"
#include "server/service.h"
#include "server/verifier.h"
#include "server/web.h"

#ifndef MRD_SCORES_VERSION
#define MRD_SCORES_VERSION "unknown"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The bytes of replay uploads held at once, received or arriving: beyond
// it an upload is answered 503 before its body is read.
const size_t MaxHeldUploads = size_t(64) << 20;

struct Options {
    int port = 8275;
    std::string bind = "127.0.0.1", db = "scores.db", motd = "motd.txt", log;
    std::string migrateFrom;
    int dbPool = StoreSettings().poolSize;
    std::vector<std::string> proxies;  // whose X-Forwarded-For names the client
    std::string tlsCert, tlsKey;
    int threads = 4;
    int maxConnections = 512;
    int perAddress = 16;
    int requestSeconds = 5;
    int hashWorkers = 2;
    int hashQueue = 32;
    int shutdownSeconds = 10;
    int hashMemory = int(HashCost::Standard().memory >> 20);
    int hashPasses = int(HashCost::Standard().ops);
    int replayQueue = 16;
    int replayFrames = int(MaxReplayFrames);
    bool verifiedOnly = false;
    LimitSettings limits;
};

void Usage(FILE* to) {
    const Options d;
    std::fprintf(to,
                 "usage: mrdangleton-scores [OPTION]...\n"
                 "The score server of Mr Dangleton's online tables.\n"
                 "\n"
                 "  --port N              port to listen on, 0 for a free one (%d)\n"
                 "  --bind ADDRESS        address or host name to listen on; :: is every\n"
                 "                        IPv6 and IPv4 address (%s)\n"
                 "  --db DATABASE         FILE or sqlite:FILE, the SQLite database, created\n"
                 "                        when missing; or postgresql://..., a PostgreSQL\n"
                 "                        database (a libpq connection URI) (%s)\n"
                 "  --db-pool N           connections to PostgreSQL at most (%d)\n"
                 "  --motd FILE           the message of the day shown at log-in (%s)\n"
                 "  --log FILE            the request log, reopened on SIGHUP (standard error)\n"
                 "  --tls-cert FILE       serve HTTPS with this PEM certificate (chain)...\n"
                 "  --tls-key FILE        ...and this PEM private key\n"
                 "  --threads N           threads reading requests (%d)\n"
                 "  --max-connections N   open connections in all (%d)\n"
                 "  --per-address N       open connections from one client address (%d)\n"
                 "  --request-timeout S   seconds a whole request may take to arrive, and\n"
                 "                        the longest silence on a connection (%d)\n"
                 "  --hash-workers N      threads computing password hashes (%d)\n"
                 "  --hash-queue N        log-ins waiting for a hash worker; more are\n"
                 "                        answered 503 at once (%d)\n"
                 "  --hash-memory MIB     memory of each new password hash (Argon2id) (%d)\n"
                 "  --hash-passes N       passes of each new password hash (%d)\n"
                 "  --account-failures N  wrong passwords a minute for one account (%d)\n"
                 "  --address-failures N  wrong passwords a minute from one address (%d)\n"
                 "                        beyond these the key is refused (429) for a minute,\n"
                 "                        twice as long at each repeat, up to a day\n"
                 "  --signups N           new accounts an hour from one address (%d)\n"
                 "  --replay-queue N      uploaded replays waiting to be played again; more\n"
                 "                        are answered 503 at once (%d)\n"
                 "  --replay-frames N     longest game played again, in frames (%d: three hours)\n"
                 "  --verified-only       tables and web pages list verified records only\n"
                 "  --shutdown-wait S     seconds SIGTERM waits for requests in flight (%d)\n"
                 "  --migrate-from DATABASE  copy that database's accounts and records into\n"
                 "                        the --db database (what is there stays) and exit\n"
                 "  --proxy ADDRESS       a load balancer or proxy in front (numeric address;\n"
                 "                        repeatable): the client of its requests is the\n"
                 "                        last address of their X-Forwarded-For\n"
                 "  --help                print this and exit\n"
                 "  --version             print the version and exit\n",
                 d.port, d.bind.c_str(), d.db.c_str(), d.dbPool, d.motd.c_str(), d.threads, d.maxConnections, d.perAddress,
                 d.requestSeconds, d.hashWorkers, d.hashQueue, d.hashMemory, d.hashPasses, d.limits.failuresPerAccount,
                 d.limits.failuresPerAddress, d.limits.signupsPerHour, d.replayQueue, d.replayFrames,
                 d.shutdownSeconds);
}

// A whole number from min to max, nothing else around it.
bool Count(const std::string& text, long min, long max, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < min || v > max) return false;
    out = int(v);
    return true;
}

std::string AddressText(const sockaddr* a);

// A numeric IPv4 or IPv6 address written as AddressText writes it.
bool NumericAddress(const std::string& text, std::string& out) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (text.empty() || getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0) return false;
    out = AddressText(found->ai_addr);
    freeaddrinfo(found);
    return out != "-";
}

// The client a proxy names: the last address of X-Forwarded-For (the one
// the proxy itself added; those before it came from the client).
bool ForwardedClient(const std::string& header, std::string& client) {
    const size_t comma = header.rfind(',');
    std::string last = comma == std::string::npos ? header : header.substr(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.erase(0, 1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.pop_back();
    return NumericAddress(last, client);
}

// 0: go on; otherwise the exit status (after --help, --version or a bad option).
int ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--proxy") {
            std::string address;
            if (i + 1 >= argc || !NumericAddress(argv[i + 1], address)) {
                std::fprintf(stderr, "mrdangleton-scores: --proxy takes a numeric IPv4 or IPv6 address\n");
                return 2;
            }
            o.proxies.push_back(address);
            ++i;
            continue;
        }
        if (opt == "--help") return Usage(stdout), -1;
        if (opt == "--verified-only") {
            o.verifiedOnly = true;
            continue;
        }
        if (opt == "--version") return std::printf("mrdangleton-scores %s\n", MRD_SCORES_VERSION), -1;
        const struct {
            const char* name;
            int* value;
            long min, max;
        } numbers[] = {
            {"--port", &o.port, 0, 65535},
            {"--threads", &o.threads, 1, 256},
            {"--max-connections", &o.maxConnections, 1, 1000000},
            {"--per-address", &o.perAddress, 1, 1000000},
            {"--request-timeout", &o.requestSeconds, 1, 3600},
            {"--hash-workers", &o.hashWorkers, 1, 256},
            {"--hash-queue", &o.hashQueue, 0, 1000000},
            {"--hash-memory", &o.hashMemory, 8, 4096},
            {"--hash-passes", &o.hashPasses, 1, 100},
            {"--account-failures", &o.limits.failuresPerAccount, 1, 1000000},
            {"--address-failures", &o.limits.failuresPerAddress, 1, 1000000},
            {"--signups", &o.limits.signupsPerHour, 0, 1000000},
            {"--shutdown-wait", &o.shutdownSeconds, 0, 3600},
            {"--db-pool", &o.dbPool, 1, 1000},
            {"--replay-queue", &o.replayQueue, 0, 100000},
            {"--replay-frames", &o.replayFrames, 1, long(MaxReplayFrames)},
        };
        const struct {
            const char* name;
            std::string* value;
        } texts[] = {{"--bind", &o.bind},         {"--db", &o.db},           {"--motd", &o.motd},
                     {"--log", &o.log},           {"--tls-cert", &o.tlsCert}, {"--tls-key", &o.tlsKey},
                     {"--migrate-from", &o.migrateFrom}};
        bool known = false;
        for (const auto& n : numbers)
            if (opt == n.name) {
                if (i + 1 >= argc || !Count(argv[i + 1], n.min, n.max, *n.value)) {
                    std::fprintf(stderr, "mrdangleton-scores: %s takes a number from %ld to %ld\n", n.name, n.min,
                                 n.max);
                    return 2;
                }
                known = true;
            }
        for (const auto& t : texts)
            if (opt == t.name) {
                if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                    std::fprintf(stderr, "mrdangleton-scores: %s needs a value\n", t.name);
                    return 2;
                }
                *t.value = argv[i + 1];
                known = true;
            }
        if (!known) {
            std::fprintf(stderr, "mrdangleton-scores: unknown option %s (try --help)\n", opt.c_str());
            return 2;
        }
        ++i;
    }
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        std::fprintf(stderr, "mrdangleton-scores: --tls-cert and --tls-key go together\n");
        return 2;
    }
    return 0;
}

// The request log: one line per request, to standard error or a file that
// SIGHUP reopens (after the operator's log rotation moved it away).
class Log {
public:
    bool Open(const std::string& path, std::string& error) {
        std::lock_guard<std::mutex> g(lock_);
        path_ = path;
        return OpenLocked(error);
    }
    void Reopen() {
        std::lock_guard<std::mutex> g(lock_);
        std::string error;
        if (!OpenLocked(error)) std::fprintf(out_, "%s mrdangleton-scores: %s\n", Now().c_str(), error.c_str());
    }
    void Line(const std::string& text) {
        std::lock_guard<std::mutex> g(lock_);
        std::fprintf(out_, "%s %s\n", Now().c_str(), text.c_str());
        std::fflush(out_);
    }

private:
    bool OpenLocked(std::string& error) {
        if (path_.empty()) return true;
        FILE* f = std::fopen(path_.c_str(), "a");
        if (!f) {
            error = "cannot open the log " + path_ + ": " + std::strerror(errno) + "; logging on where it was";
            return false;
        }
        if (out_ != stderr) std::fclose(out_);
        out_ = f;
        return true;
    }
    static std::string Now() {
        const auto now = std::chrono::system_clock::now();
        const time_t t = std::chrono::system_clock::to_time_t(now);
        const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        tm u{};
        gmtime_r(&t, &u);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", u.tm_year + 1900, u.tm_mon + 1,
                      u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec, ms);
        return buf;
    }
    std::mutex lock_;
    std::string path_;
    FILE* out_ = stderr;
};

// Text from a client, made safe for one log line: no control characters,
// spaces or quotes, and not too long.
std::string Printable(const std::string& s, size_t max = 200, bool spaces = false) {
    std::string out;
    for (char ch : s) {
        if (out.size() >= max) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c == ' ' && !spaces) || c < 32 || c >= 127 || c == '"' || c == '%') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out.empty() ? "-" : out;
}

// A numeric address; an IPv4 client of a dual-stack socket as plain IPv4.
std::string AddressText(const sockaddr* a) {
    if (!a) return "-";
    char host[NI_MAXHOST];
    const socklen_t len = a->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (getnameinfo(a, len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return "-";
    std::string s = host;
    if (s.compare(0, 7, "::ffff:") == 0 && s.find('.') != std::string::npos) s.erase(0, 7);
    return s;
}

// What a connection is doing, for the deadline watchdog and the stop.
struct Tracked {
    int fd = -1;
    Clock::time_point since;  // accepted, or its last answer sent
    bool arrived = false;     // the request is in and being answered
    bool cut = false;
    std::string address;
};

// One request from its arrival to its last byte sent.
struct Exchange {
    std::mutex lock;
    bool ready = false, suspended = false;
    Answer answer;
    MHD_Connection* connection = nullptr;
    Clock::time_point start;
    std::string method, path, address;
    bool receiving = false;  // its body is arriving
    std::string body;
    size_t reserved = 0;     // bytes of the uploads' budget it holds
};

struct Server {
    Options options;
    Log log;
    std::unique_ptr<ScoreStore> store;
    Passwords passwords;
    std::unique_ptr<HashWorkers> workers;
    std::unique_ptr<LoginLimits> limits;
    WebPages web;
    std::unique_ptr<ReplayVerifier> verifier;
    std::unique_ptr<Service> service;
    std::atomic<bool> stopping{false};
    std::atomic<size_t> heldUploads{0};  // bytes reserved by the uploads in flight

    std::mutex trackLock;
    std::condition_variable trackChanged;
    std::unordered_map<MHD_Connection*, Tracked> connections;

    std::mutex mhdLogLock;
    std::string lastMhdMessage;
    Clock::time_point lastMhdTime;
    int repeatedMhd = 0;
};

void Track(Server& s, MHD_Connection* c, const std::function<void(Tracked&)>& change) {
    std::lock_guard<std::mutex> g(s.trackLock);
    const auto it = s.connections.find(c);
    if (it != s.connections.end()) change(it->second);
}

void NotifyConnection(void* cls, MHD_Connection* c, void**, MHD_ConnectionNotificationCode code) {
    auto& s = *static_cast<Server*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        Tracked t;
        const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        const MHD_ConnectionInfo* addr = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        t.fd = fd ? fd->connect_fd : -1;
        t.address = AddressText(addr ? addr->client_addr : nullptr);
        t.since = Clock::now();
        std::lock_guard<std::mutex> g(s.trackLock);
        s.connections[c] = t;
    } else {
        {
            std::lock_guard<std::mutex> g(s.trackLock);
            s.connections.erase(c);
        }
        s.trackChanged.notify_all();
    }
}

// Closes every connection whose request has not arrived in time, so that
// a trickle of bytes cannot hold a connection however slowly it comes.
void Watchdog(Server& s, std::atomic<bool>& quit) {
    const auto limit = std::chrono::seconds(s.options.requestSeconds);
    while (!quit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<std::string> cut;
        {
            std::lock_guard<std::mutex> g(s.trackLock);
            const auto now = Clock::now();
            for (auto& [c, t] : s.connections)
                if (!t.arrived && !t.cut && t.fd >= 0 && now - t.since > limit) {
                    // The library still owns the socket (it is closed only after
                    // the connection leaves this map): shut it down, it cleans up.
                    shutdown(t.fd, SHUT_RDWR);
                    t.cut = true;
                    cut.push_back(t.address);
                }
        }
        for (const std::string& a : cut)
            s.log.Line(a + " - - 408 - request not complete within " + std::to_string(s.options.requestSeconds) +
                       " s: connection closed");
    }
}

MHD_Result Queue(Server& s, MHD_Connection* connection, const Answer& a) {
    MHD_Response* response =
        MHD_create_response_from_buffer(a.body.size(), const_cast<char*>(a.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", a.type.c_str());
    for (const auto& h : a.headers) MHD_add_response_header(response, h.first.c_str(), h.second.c_str());
    if (a.retryAfter > 0) MHD_add_response_header(response, "Retry-After", std::to_string(a.retryAfter).c_str());
    if (s.stopping) MHD_add_response_header(response, "Connection", "close");
    const MHD_Result r = MHD_queue_response(connection, unsigned(a.status), response);
    MHD_destroy_response(response);
    return r;
}

// The request as the service reads it: its query arguments and headers
// looked up in the connection.
Request RequestOf(const Exchange* ex, MHD_Connection* connection, std::string body) {
    return {ex->method, ex->path, ex->address,
            [connection](const char* name) {
                return MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
            },
            [connection](const char* name) { return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name); },
            std::move(body)};
}

// Hands the request to the service; the answer is queued at once or, when
// it comes later from another thread, once the connection is resumed.
MHD_Result Dispatch(Server& s, Exchange* ex, MHD_Connection* connection, std::string body) {
    s.service->Handle(RequestOf(ex, connection, std::move(body)), [ex](Answer a) {
        bool resume;
        {
            std::lock_guard<std::mutex> g(ex->lock);
            ex->answer = std::move(a);
            ex->ready = true;
            resume = ex->suspended;
            ex->suspended = false;
        }
        if (resume) MHD_resume_connection(ex->connection);
    });
    std::lock_guard<std::mutex> g(ex->lock);
    if (!ex->ready) {
        ex->suspended = true;
        MHD_suspend_connection(connection);
        return MHD_YES;
    }
    return Queue(s, connection, ex->answer);
}

// The head of an upload is in: false with the answer when it is refused
// before its body is read; otherwise its size is taken from the budget of
// uploads held at once.
bool StartUpload(Server& s, Exchange* ex, MHD_Connection* connection, Answer& answer) {
    const Request head = RequestOf(ex, connection, std::string());
    if (s.stopping) {
        answer = {503, "Service Unavailable: the server is stopping, try again\n"};
        answer.retryAfter = 5;
        return false;
    }
    if (s.service->RefusedOnItsHead(head, answer)) return false;
    // RefusedOnItsHead has checked the length: a number up to MaxReplayBytes.
    const size_t n = size_t(std::strtoull(head.header("Content-Length"), nullptr, 10));
    if (s.heldUploads.fetch_add(n) + n > MaxHeldUploads) {
        s.heldUploads -= n;
        answer = Busy(2);
        answer.cause = "the uploads in flight hold their most bytes";
        return false;
    }
    ex->reserved = n;
    ex->receiving = true;
    ex->body.reserve(n);
    return true;
}

MHD_Result Handle(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char* uploadData, size_t* uploadSize, void** requestState) {
    auto& s = *static_cast<Server*>(cls);
    auto* ex = static_cast<Exchange*>(*requestState);
    if (!ex) {
        // The head of the request is in: answered now, or (needing a hash)
        // once a worker is done, the connection suspended until then. A
        // request with a body is answered before its body is read, except
        // the replay upload, whose body is read first.
        ex = new Exchange;
        *requestState = ex;
        ex->connection = connection;
        ex->start = Clock::now();
        ex->method = method ? method : "";
        ex->path = url ? url : "";
        const bool upload = Service::TakesBody(ex->method, ex->path);
        // An upload has arrived only with the last byte of its body: the
        // watchdog holds it to the same deadline meanwhile.
        Track(s, connection, [ex, upload](Tracked& t) {
            if (!upload) t.arrived = true;
            ex->address = t.address;
        });
        if (ex->address.empty()) {
            const MHD_ConnectionInfo* addr = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            ex->address = AddressText(addr ? addr->client_addr : nullptr);
        }
        const std::vector<std::string>& proxies = s.options.proxies;
        if (std::find(proxies.begin(), proxies.end(), ex->address) != proxies.end()) {
            const char* forwarded = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Forwarded-For");
            std::string client;
            if (forwarded && ForwardedClient(forwarded, client)) ex->address = client;
        }
        if (!upload) return Dispatch(s, ex, connection, std::string());
        Answer refused;
        if (StartUpload(s, ex, connection, refused)) return MHD_YES;
        std::lock_guard<std::mutex> g(ex->lock);
        ex->answer = std::move(refused);
        ex->ready = true;
        return Queue(s, connection, ex->answer);
    }
    if (ex->receiving) {
        if (*uploadSize > 0) {
            // The library passes no more than Content-Length said, which
            // was checked; more would be a fault: the connection is closed.
            if (ex->body.size() + *uploadSize > ex->reserved) return MHD_NO;
            ex->body.append(uploadData, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        ex->receiving = false;
        Track(s, connection, [](Tracked& t) { t.arrived = true; });
        return Dispatch(s, ex, connection, std::move(ex->body));
    }
    std::lock_guard<std::mutex> g(ex->lock);
    if (!ex->ready) return MHD_YES;
    return Queue(s, connection, ex->answer);
}

// One log line per request once it is over.
void Completed(void* cls, MHD_Connection* connection, void** requestState, MHD_RequestTerminationCode code) {
    auto& s = *static_cast<Server*>(cls);
    auto* ex = static_cast<Exchange*>(*requestState);
    *requestState = nullptr;
    Track(s, connection, [](Tracked& t) {
        t.arrived = false;  // a kept-alive connection waits for its next request
        t.since = Clock::now();
    });
    if (!ex) return;
    s.heldUploads -= ex->reserved;
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ex->start).count());
    std::string line = ex->address + " " + Printable(ex->method, 20) + " " + Printable(ex->path) + " ";
    line += ex->ready ? std::to_string(ex->answer.status) : "-";
    line += " " + std::to_string(ms) + "ms";
    if (!ex->answer.cause.empty()) line += " cause=\"" + Printable(ex->answer.cause, 400, true) + "\"";
    if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK) {
        static const char* const why[] = {"sent", "error", "timed out", "daemon stopped", "read error",
                                          "client closed"};
        line += std::string(" (not sent: ") + (unsigned(code) < 6 ? why[code] : "?") + ")";
    }
    s.log.Line(line);
    delete ex;
}

// The library's own messages, the same one at most once in ten seconds
// (a flood of refused connections must not flood the log).
void MhdMessage(void* cls, const char* format, va_list ap) {
    auto& s = *static_cast<Server*>(cls);
    char text[512];
    std::vsnprintf(text, sizeof text, format, ap);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    int repeats = 0;
    {
        std::lock_guard<std::mutex> g(s.mhdLogLock);
        const auto now = Clock::now();
        if (message == s.lastMhdMessage && now - s.lastMhdTime < std::chrono::seconds(10)) {
            ++s.repeatedMhd;
            return;
        }
        repeats = s.repeatedMhd;
        s.repeatedMhd = 0;
        s.lastMhdMessage = message;
        s.lastMhdTime = now;
    }
    if (repeats) s.log.Line("http: (the message before came " + std::to_string(repeats) + " more times)");
    s.log.Line("http: " + Printable(message, 400, true));
}

struct Listener {
    int fd = -1;
    int family = AF_INET;
    std::string shown;  // address:port as printed
};

// Listening sockets on every address of host (a numeric IPv4 or IPv6
// address, or a name) at one port (0: a free one, the same for all).
bool ListenOn(const std::string& host, int port, std::vector<Listener>& out, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        error = std::string("cannot resolve ") + host + ": " + gai_strerror(rc);
        return false;
    }
    int chosen = port;
    std::vector<std::string> seen;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const std::string numeric = AddressText(a->ai_addr);
        if (std::find(seen.begin(), seen.end(), numeric) != seen.end()) continue;
        seen.push_back(numeric);
        if (a->ai_family == AF_INET6) reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_port = htons(uint16_t(chosen));
        else reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_port = htons(uint16_t(chosen));
        const int fd = socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            continue;
        }
        const int one = 1, zero = 0;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // "::" means every address, IPv4 too; a name's several addresses each get their own socket.
        if (a->ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, found->ai_next ? &one : &zero, sizeof one);
        sockaddr_storage bound{};
        socklen_t len = sizeof bound;
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 128) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
            error = "cannot listen on " + numeric + " port " + std::to_string(chosen) + ": " + std::strerror(errno);
            close(fd);
            continue;
        }
        chosen = ntohs(a->ai_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        Listener l;
        l.fd = fd;
        l.family = a->ai_family;
        l.shown = (a->ai_family == AF_INET6 ? "[" + numeric + "]" : numeric) + ":" + std::to_string(chosen);
        out.push_back(l);
    }
    freeaddrinfo(found);
    if (out.empty()) return false;
    error.clear();
    return true;
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return !text.empty();
}

// The database and its companions readable by the server alone, even when
// an older version created them open to every local user.
void Tighten(const std::string& db, Log& log) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string path = db + suffix;
        struct stat st{};
        if (stat(path.c_str(), &st) != 0 || (st.st_mode & 077) == 0) continue;
        if (chmod(path.c_str(), st.st_mode & 0700) == 0)
            log.Line("mrdangleton-scores: " + path + " was readable by others; now by its owner only");
    }
}

// Copies the database from into to; the exit status of the tool.
int Migrate(const std::string& from, const std::string& to, const StoreSettings& settings) {
    std::string error;
    std::unique_ptr<ScoreStore> source = OpenStore(from, settings, error);
    if (!source) {
        std::fprintf(stderr, "mrdangleton-scores: cannot open %s: %s\n", Shown(from).c_str(), error.c_str());
        return 1;
    }
    std::unique_ptr<ScoreStore> target = OpenStore(to, settings, error);
    if (!target) {
        std::fprintf(stderr, "mrdangleton-scores: cannot open %s: %s\n", Shown(to).c_str(), error.c_str());
        return 1;
    }
    CopyCounts n;
    const bool ok = CopyStore(*source, *target, n, error);
    std::printf("accounts: %lld read, %lld added\nrecords: %lld read, %lld added, %lld skipped, %lld verified\n",
                (long long)n.accountsRead, (long long)n.added.accounts, (long long)n.recordsRead,
                (long long)n.added.records, (long long)n.added.skipped, (long long)n.added.verified);
    if (n.added.skipped > 0)
        std::printf("skipped: records of accounts whose name the target holds with another password\n");
    if (!ok) {
        std::fprintf(stderr, "mrdangleton-scores: the copy stopped: %s (what was copied stays; run it again)\n",
                     error.c_str());
        return 1;
    }
    return 0;
}

double SteadySeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    auto server = std::make_unique<Server>();
    Server& s = *server;
    if (const int rc = ParseOptions(argc, argv, s.options)) return rc < 0 ? 0 : rc;
    const Options& o = s.options;

    // Signals are taken by sigwait below, not by any other thread: blocked
    // before the first thread starts, so that every thread inherits it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // Everything this server creates (database, its journal files, the log)
    // is for its own user only: the database holds the password hashes.
    umask(077);
    std::string error;
    if (!s.log.Open(o.log, error)) {
        std::fprintf(stderr, "mrdangleton-scores: %s\n", error.c_str());
        return 1;
    }
    std::string tlsCert, tlsKey;
    if (!o.tlsCert.empty() && (!ReadFile(o.tlsCert, tlsCert) || !ReadFile(o.tlsKey, tlsKey))) {
        std::fprintf(stderr, "mrdangleton-scores: cannot read %s or %s\n", o.tlsCert.c_str(), o.tlsKey.c_str());
        return 1;
    }
    if (!o.tlsCert.empty() && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
        std::fprintf(stderr, "mrdangleton-scores: this libmicrohttpd has no TLS\n");
        return 1;
    }

    StoreSettings storeSettings;
    storeSettings.poolSize = o.dbPool;
    storeSettings.log = [&s](const std::string& line) { s.log.Line("mrdangleton-scores: " + line); };
    if (!o.migrateFrom.empty()) return Migrate(o.migrateFrom, o.db, storeSettings);

    BuildDefaultKey();
    if (!s.passwords.Start({(unsigned long long)(o.hashPasses), size_t(o.hashMemory) << 20})) {
        std::fprintf(stderr, "mrdangleton-scores: libsodium did not start\n");
        return 1;
    }
    s.store = OpenStore(o.db, storeSettings, error);
    if (!s.store) {
        std::fprintf(stderr, "mrdangleton-scores: cannot open %s: %s\n", Shown(o.db).c_str(), error.c_str());
        return 1;
    }
    if (!SqliteFile(o.db).empty()) Tighten(SqliteFile(o.db), s.log);
    s.workers = std::make_unique<HashWorkers>(o.hashWorkers, o.hashQueue);
    // With SQLite, one process: the counts of the log-in limits in memory.
    // With PostgreSQL, maybe several: the counts in the database, on the
    // wall clock that the machines share.
    const bool shared = SqliteFile(o.db).empty();
    // Pages built here also show what the other processes store.
    if (shared) s.web.SharedStore(2);
    if (shared)
        s.limits = std::make_unique<SharedLoginLimits>(o.limits, *s.store, storeSettings.log);
    else
        s.limits = std::make_unique<LoginLimits>(o.limits);
    s.verifier = std::make_unique<ReplayVerifier>(o.replayQueue, uint32_t(o.replayFrames), ResimulateReplay);
    s.service = std::make_unique<Service>(*s.store, s.passwords, *s.workers, *s.limits,
                                          ServiceConfig{o.motd, &s.web, s.verifier.get(), o.verifiedOnly},
                                          shared ? WallSeconds : SteadySeconds);

    std::vector<Listener> listeners;
    if (!ListenOn(o.bind, o.port, listeners, error)) {
        std::fprintf(stderr, "mrdangleton-scores: %s\n", error.c_str());
        return 1;
    }

    std::vector<MHD_Daemon*> daemons;
    for (const Listener& l : listeners) {
        unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
        if (l.family == AF_INET6) flags |= MHD_USE_IPv6;
        if (!tlsCert.empty()) flags |= MHD_USE_TLS;
        MHD_Daemon* d = MHD_start_daemon(
            flags, 0, nullptr, nullptr, &Handle, &s, MHD_OPTION_EXTERNAL_LOGGER, &MhdMessage, &s,
            MHD_OPTION_LISTEN_SOCKET, l.fd, MHD_OPTION_THREAD_POOL_SIZE,
            unsigned(o.threads), MHD_OPTION_CONNECTION_LIMIT, unsigned(o.maxConnections),
            MHD_OPTION_PER_IP_CONNECTION_LIMIT, unsigned(o.perAddress), MHD_OPTION_CONNECTION_TIMEOUT,
            unsigned(o.requestSeconds), MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(64 * 1024),
            MHD_OPTION_NOTIFY_COMPLETED, &Completed, &s, MHD_OPTION_NOTIFY_CONNECTION, &NotifyConnection, &s,
            // The key and certificate only when serving HTTPS (the list ends early otherwise).
            tlsCert.empty() ? MHD_OPTION_END : MHD_OPTION_HTTPS_MEM_KEY, tlsKey.c_str(), MHD_OPTION_HTTPS_MEM_CERT,
            tlsCert.c_str(), MHD_OPTION_END);
        if (!d) {
            std::fprintf(stderr, "mrdangleton-scores: the HTTP server on %s did not start\n", l.shown.c_str());
            for (MHD_Daemon* started : daemons) MHD_stop_daemon(started);
            return 1;
        }
        daemons.push_back(d);
    }
    for (const Listener& l : listeners) std::printf("listening on %s\n", l.shown.c_str());
    std::fflush(stdout);
    s.log.Line("mrdangleton-scores " MRD_SCORES_VERSION " serving " + o.db + (tlsCert.empty() ? " over HTTP" : " over HTTPS"));

    std::atomic<bool> quitWatchdog{false};
    std::thread watchdog(Watchdog, std::ref(s), std::ref(quitWatchdog));

    int sig = 0;
    for (;;) {
        sigwait(&signals, &sig);
        if (sig != SIGHUP) break;
        s.log.Reopen();
        s.log.Line("mrdangleton-scores: log reopened");
    }

    // Stop: no new connections, no new uploads; the open ones finish (their
    // answers say "Connection: close"), for a bounded time; then the hash
    // workers run what is queued, the uploads still waiting for the
    // verifier are answered 503, and the rest is closed.
    s.stopping = true;
    s.log.Line(std::string("mrdangleton-scores: ") + strsignal(sig) + ", finishing the requests in flight");
    for (MHD_Daemon* d : daemons) {
        const MHD_socket fd = MHD_quiesce_daemon(d);
        if (fd != MHD_INVALID_SOCKET) close(fd);
    }
    size_t left = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(o.shutdownSeconds);
    {
        std::unique_lock<std::mutex> g(s.trackLock);
        s.trackChanged.wait_until(g, deadline, [&s] { return s.connections.empty(); });
        left = s.connections.size();
    }
    // The hash workers run what is queued (an upload among it goes on to
    // the verifier, or is answered 503 when that is full); the verifier runs
    // its queue until the deadline and answers the rest 503.
    const size_t hashing = s.workers->Busy();
    s.workers->Stop();
    const size_t dropped = s.verifier->Stop(deadline);
    if (dropped)
        s.log.Line("mrdangleton-scores: " + std::to_string(dropped) + " replays not verified in time, answered 503");
    if (left && (hashing || dropped)) {
        // A moment for those late answers to go out.
        std::unique_lock<std::mutex> g(s.trackLock);
        s.trackChanged.wait_for(g, std::chrono::seconds(1), [&s] { return s.connections.empty(); });
        left = s.connections.size();
    }
    if (left) s.log.Line("mrdangleton-scores: " + std::to_string(left) + " connections still open, closing them");
    for (MHD_Daemon* d : daemons) MHD_stop_daemon(d);
    quitWatchdog = true;
    watchdog.join();
    s.log.Line("mrdangleton-scores: stopped");
    std::printf("stopped\n");
    return 0;
}
