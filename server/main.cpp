// main.cpp — mrdangleton-scores, the score server of the online tables.
//
// Usage: mrdangleton-scores [--port N] [--bind ADDRESS] [--db DATABASE] [--db-pool N] [--motd FILE]
//        mrdangleton-scores --migrate-from DATABASE --db DATABASE
// Serves the game's three paths over HTTP (libmicrohttpd, which takes the
// game's requests with their bare LF line ends) from a SQLite file or a
// PostgreSQL database (--db postgresql://...; several servers may share
// one). Port 0 picks a free port; the line "listening on ADDRESS:PORT"
// tells which. Ends cleanly on SIGINT or SIGTERM. --migrate-from copies
// one database into another (accounts, then records) and ends.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "scores/scramble.h"
#include "server/copy.h"
#include "server/service.h"

namespace {

struct Server {
    std::unique_ptr<ScoreStore> store;
    ServiceConfig config;
};

MHD_Result Handle(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char*, size_t* uploadSize, void** requestState) {
    auto* server = static_cast<Server*>(cls);
    // Anything with a body is refused on its first call, before it is read.
    (void)uploadSize;
    (void)requestState;
    const ArgumentLookup arg = [connection](const char* name) {
        return MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
    };
    const Answer a = Serve(method ? method : "", url ? url : "", arg, *server->store, server->config);
    if (!a.cause.empty()) std::fprintf(stderr, "mrdangleton-scores: %d for %s: %s\n", a.status, url ? url : "", a.cause.c_str());
    MHD_Response* response =
        MHD_create_response_from_buffer(a.body.size(), const_cast<char*>(a.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", "text/plain; charset=ISO-8859-1");
    MHD_add_response_header(response, "Cache-Control", "no-store");
    if (a.retryAfter > 0) MHD_add_response_header(response, "Retry-After", std::to_string(a.retryAfter).c_str());
    const MHD_Result r = MHD_queue_response(connection, unsigned(a.status), response);
    MHD_destroy_response(response);
    return r;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: mrdangleton-scores [--port N] [--bind ADDRESS] [--db DATABASE] [--db-pool N] [--motd FILE]\n"
                 "       mrdangleton-scores --migrate-from DATABASE --db DATABASE\n"
                 "DATABASE: FILE or sqlite:FILE (SQLite), or postgresql://... (a PostgreSQL connection URI)\n");
    return 2;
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
    std::printf("accounts: %lld read, %lld added\nrecords: %lld read, %lld added, %lld skipped\n",
                (long long)n.accountsRead, (long long)n.added.accounts, (long long)n.recordsRead,
                (long long)n.added.records, (long long)n.added.skipped);
    if (n.added.skipped > 0)
        std::printf("skipped: records of accounts whose name the target holds with another password\n");
    if (!ok) {
        std::fprintf(stderr, "mrdangleton-scores: the copy stopped: %s (what was copied stays; run it again)\n",
                     error.c_str());
        return 1;
    }
    return 0;
}

// A listening IPv4 socket on address:port (port 0: a free one).
int ListenOn(const std::string& address, int port, int& bound) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 128) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    bound = ntohs(a.sin_port);
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8275;
    std::string bindAddress = "127.0.0.1", db = "scores.db", motd = "motd.txt", migrateFrom;
    StoreSettings storeSettings;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (opt == "--port") {
            char* end = nullptr;
            const long p = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || p < 0 || p > 65535) return Usage();
            port = int(p);
        } else if (opt == "--bind") {
            bindAddress = value;
        } else if (opt == "--db") {
            db = value;
        } else if (opt == "--db-pool") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 1 || n > 1000) return Usage();
            storeSettings.poolSize = int(n);
        } else if (opt == "--migrate-from") {
            migrateFrom = value;
        } else if (opt == "--motd") {
            motd = value;
        } else {
            return Usage();
        }
    }

    if (sodium_init() < 0) {
        std::fprintf(stderr, "mrdangleton-scores: libsodium did not start\n");
        return 1;
    }
    if (!migrateFrom.empty()) return Migrate(migrateFrom, db, storeSettings);
    BuildDefaultKey();
    Server server;
    server.config.motdPath = motd;
    std::string error;
    server.store = OpenStore(db, storeSettings, error);
    if (!server.store) {
        std::fprintf(stderr, "mrdangleton-scores: cannot open %s: %s\n", Shown(db).c_str(), error.c_str());
        return 1;
    }
    int bound = 0;
    const int fd = ListenOn(bindAddress, port, bound);
    if (fd < 0) {
        std::fprintf(stderr, "mrdangleton-scores: cannot listen on %s:%d: %s\n", bindAddress.c_str(), port,
                     std::strerror(errno));
        return 1;
    }

    // Signals are taken by sigwait below, not by the server's threads.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);

    MHD_Daemon* daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &Handle, &server,
        MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_THREAD_POOL_SIZE, 4u, MHD_OPTION_CONNECTION_LIMIT, 512u,
        MHD_OPTION_CONNECTION_TIMEOUT, 10u, MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(64 * 1024), MHD_OPTION_END);
    if (!daemon) {
        std::fprintf(stderr, "mrdangleton-scores: the HTTP server did not start\n");
        close(fd);
        return 1;
    }
    std::printf("listening on %s:%d\n", bindAddress.c_str(), bound);
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop, &sig);
    MHD_stop_daemon(daemon);
    close(fd);
    std::printf("stopped\n");
    return 0;
}
