// pg_cluster.cpp — the throwaway cluster.
#include "tests/pg_cluster.h"

#include <glob.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

// Passed to initdb as the superuser name (-U) and put into every connection string and URI as the
// user; initdb's "-A trust" lets it connect over the socket without a password.
const char* const Owner = "mrd";    // the cluster's superuser
// Looked up with getpwnam in Start only when the effective user is root; initdb then runs under
// runuser with this name, and the server child switches to its uid and gid itself.
const char* const RunAs = "nobody";  // who runs it when the tests run as root

// Runs a program to its end with its output in log; its exit status.
int RunProgram(const std::vector<std::string>& argv, const std::string& log) {
    // Forks a child that appends its stdout and stderr to log, created with mode 0644 if missing;
    // if log cannot be opened, the child keeps the parent's outputs. execvp searches PATH, so a
    // bare "runuser" works. A failed exec ends the child with 127. The result is -1 when fork
    // fails or the child ends by a signal.
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::vector<char*> args;
        // execvp takes non-const pointers; the strings in argv stay alive until the exec replaces
        // the child, so the c_str pointers stay valid.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    // Blocks until the child ends, so the caller sees the program's whole output in log.
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Returns the bin folder of the highest installed major version, or "" when the glob matches
// nothing. found is zero-initialised, so globfree is correct even when glob fails.
std::string PostgresBinaries() {
    glob_t found{};
    std::string best;
    if (glob("/usr/lib/postgresql/*/bin/postgres", 0, nullptr, &found) == 0) {
        int bestVersion = -1;
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            const std::string path = found.gl_pathv[i];
            // atoi reads the digits right after the prefix and stops at the next '/':
            // "/usr/lib/postgresql/16/bin/postgres" gives 16. Versions are compared as numbers, so
            // 9 < 16 even though "9" sorts after "16" as text.
            const int version = std::atoi(path.c_str() + std::string("/usr/lib/postgresql/").size());
            if (version > bestVersion) {
                bestVersion = version;
                // Drops only the trailing "postgres" and keeps the '/', giving ".../16/bin/", so
                // callers can append "initdb" or "postgres" directly.
                best = path.substr(0, path.size() - std::string("postgres").size());
            }
        }
    }
    globfree(&found);
    return best;
}

// mkdtemp replaces the six X's in tmpl with a unique name. folder keeps a trailing '/', so the log
// and data paths below are plain concatenations.
PostgresCluster::PostgresCluster() {
    char tmpl[] = "/tmp/mrd-pg-XXXXXX";
    folder = std::string(mkdtemp(tmpl)) + "/";
    data = folder + "data";
    // May be empty; Start checks it and fails with a message instead of trying to run anything.
    bin_ = PostgresBinaries();
}

// Stops the server before removing the folder, because a running server still holds files in data.
// The error_code overload keeps remove_all from throwing inside the destructor.
PostgresCluster::~PostgresCluster() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// A host that is a directory path makes libpq use the Unix socket in that directory. This matches
// "-k data" in Start, and with no TCP listener the port only names the socket file.
std::string PostgresCluster::Conninfo(const std::string& database) const {
    return "host=" + data + " port=5432 user=" + Owner + " dbname=" + database;
}

// Returns true at once if this object already started a server. initdb runs only the first time
// (made_), so Stop followed by Start reuses the same data.
bool PostgresCluster::Start(std::string& error) {
    if (bin_.empty()) {
        error = "PostgreSQL is not installed (scripts/deps.sh test installs it)";
        return false;
    }
    if (pid_ > 0) return true;
    // PostgreSQL refuses to run as root, so a root test process hands the cluster to RunAs.
    const bool root = geteuid() == 0;
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (root) {
        const passwd* pw = getpwnam(RunAs);
        if (!pw) {
            error = std::string("no user ") + RunAs + " to run PostgreSQL as";
            return false;
        }
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    const std::string log = folder + "server.log";
    if (!made_) {
        // mkdtemp creates the folder with mode 0700, which would stop the unprivileged server user
        // from reaching data inside it.
        chmod(folder.c_str(), 0755);
        // The server requires its data folder to be private to its own user, so the folder is
        // created 0700 and then handed to that user.
        mkdir(data.c_str(), 0700);
        if (chown(data.c_str(), uid, gid) != 0) {
            error = "cannot hand " + data + " to the server's user";
            return false;
        }
        std::vector<std::string> initdb = {bin_ + "initdb", "-D", data, "-A", "trust", "-U", Owner,
                                           "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"};
        // Putting the runuser prefix in front turns the same argument list into "runuser -u
        // <RunAs> -- initdb ...".
        if (root) initdb.insert(initdb.begin(), {"runuser", "-u", RunAs, "--"});
        // The log is written by this process, the cluster's files by its user.
        if (RunProgram(initdb, folder + "initdb.log") != 0) {
            error = "initdb failed: see " + folder + "initdb.log";
            return false;
        }
        // Set only after initdb succeeds, so a Start that fails here tries initdb again next time.
        made_ = true;
    }
    const pid_t child = fork();
    if (child < 0) {
        error = "fork failed";
        return false;
    }
    if (child == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // The server's own user, set here rather than by runuser so that
        // the death signal (which a change of user clears) is set after it.
        if (root && (setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
        // SIGQUIT makes the server shut down immediately when the test process dies.
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
        const std::string postgres = bin_ + "postgres";
        // An empty listen_addresses opens no TCP port. fsync, synchronous_commit and
        // full_page_writes are turned off to trade durability for speed on a cluster that is
        // thrown away anyway.
        execl(postgres.c_str(), postgres.c_str(), "-D", data.c_str(), "-k", data.c_str(), "-p", "5432", "-c",
              "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off",
              "-c", "max_connections=200", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Stored before the wait loop, so Stop can signal the child on timeout.
    pid_ = child;
    const std::string conninfo = Conninfo("postgres");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        // Polls every 50 ms for up to 60 s. The server is up once PQping reports it accepts
        // connections on the socket.
        if (PQping(conninfo.c_str()) == PQPING_OK) return true;
        int status = 0;
        // With WNOHANG this reaps the child only if it has already exited. pid_ is cleared so Stop
        // never signals a process that has been reaped.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            error = "the PostgreSQL server ended at its start: see " + log;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "the PostgreSQL server did not come up in 60 s: see " + log;
    // Stop signals and reaps the server that did not come up within the time limit.
    Stop();
    return false;
}

// Does nothing when no server is running. Otherwise it sends SIGINT, then polls every 20 ms for up
// to 30 s; if the server is still there, it sends SIGKILL and waits for it.
void PostgresCluster::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGINT);  // fast shutdown: clients are cut off
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = 0;
}

// Opens a new connection for each call. PQexec accepts several statements separated by semicolons
// and reports on the last one. On failure the error comes from the connection's message, whether
// the failure was in connecting or in the statement.
bool PostgresCluster::Exec(const std::string& database, const std::string& sql, std::string& error) {
    PGconn* c = PQconnectdb(Conninfo(database).c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.c_str());
        // Statements that return rows count as success, as do statements that return none.
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    if (!ok) error = PQerrorMessage(c);
    PQfinish(c);
    return ok;
}

std::string PostgresCluster::NewDatabase(const std::string& name) {
    std::string error;
    if (!Exec("postgres", "CREATE DATABASE " + name, error)) return "";
    return "postgresql:///" + name + "?host=" + data + "&port=5432&user=" + Owner;
}

// Conninfo starts with "host=", so QueryStore takes its PostgreSQL branch.
int64_t PostgresCluster::Query(const std::string& database, const std::string& sql) {
    return QueryStore(Conninfo(database), sql);
}

// Picks the backend by prefix: "postgresql:" or "host=" goes to libpq, and anything else is a
// SQLite path. Only the first column of the first row is read. The result is -1 if connecting
// fails, the statement returns no rows or the value is NULL.
int64_t QueryStore(const std::string& store, const std::string& sql) {
    int64_t n = -1;
    if (store.rfind("postgresql:", 0) == 0 || store.rfind("host=", 0) == 0) {
        PGconn* c = PQconnectdb(store.c_str());
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult* r = PQexec(c, sql.c_str());
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
                n = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
            PQclear(r);
        }
        PQfinish(c);
        return n;
    }
    // "sqlite:" is 7 characters, so "sqlite:/tmp/a.db" becomes "/tmp/a.db"; a bare path is used as
    // it is.
    const std::string path = store.rfind("sqlite:", 0) == 0 ? store.substr(7) : store;
    sqlite3* h = nullptr;
    // Opened read-only, so a query can neither create the file nor change it, and a missing file
    // fails to open.
    if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_type(st, 0) != SQLITE_NULL)
            n = sqlite3_column_int64(st, 0);
        // sqlite3_finalize accepts null and sqlite3_close must be called even after a failed open,
        // so both run on every path.
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}
