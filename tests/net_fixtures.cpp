// net_fixtures.cpp — the scripted server and the server process.
#include "tests/net_fixtures.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "online/online.h"
#include "platform/platform.h"

// The listener exists before the thread starts, so Run always has one to accept on.
FakeServer::FakeServer(std::function<std::string(const std::string&)> answer) : answer_(std::move(answer)) {
    listener_ = plat::NetListen(0, port);
    thread_ = std::thread([this] { Run(); });
}

FakeServer::~FakeServer() {
    // Every loop in Run checks stop_, so join returns once the current wait ends; the listener is
    // closed only after the thread is gone.
    stop_ = true;
    thread_.join();
    plat::NetClose(listener_);
}

void FakeServer::Forget() {
    // Run appends from its own thread, so both readers and Forget take the lock; Requests hands
    // back a copy.
    std::lock_guard<std::mutex> g(lock_);
    requests_.clear();
}

std::vector<std::string> FakeServer::Requests() {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

// A request has come whole: one with a Content-Length (a post) when its
// body has that length (a form post's closing CR LF may follow), any other
// when it ends in CR LF.
static bool RequestWhole(const std::string& request) {
    const size_t headers = request.find("\n\n");
    const bool sized = headers != std::string::npos &&
                       request.substr(0, headers).find("\nContent-Length:") != std::string::npos;
    // A request of one byte or none has no line end.
    const bool lineEnd = request.size() >= 2 && request.compare(request.size() - 2, 2, "\r\n") == 0;
    if (!sized) return lineEnd;
    // A sized request is whole when ReplyComplete accepts it as it is, or without its last two
    // bytes when those are CR LF.
    return ReplyComplete(request) || (lineEnd && ReplyComplete(request.substr(0, request.size() - 2)));
}

void FakeServer::Run() {
    while (!stop_) {
        // Waits up to 20 for a connection; 0 means none came, so stop_ is checked again.
        const int conn = plat::NetAccept(listener_, 20);
        if (conn == 0) continue;
        std::string request;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Reads until the request is whole, a read returns 0 or 5 s pass; even a partial request
        // is recorded so tests see what arrived.
        while (std::chrono::steady_clock::now() < until && !RequestWhole(request))
            if (plat::NetRead(conn, request, 4096, 100) == 0) break;
        {
            std::lock_guard<std::mutex> g(lock_);
            requests_.push_back(request);
        }
        // The answer is computed outside the lock, so tests may call Requests from inside it.
        const std::string reply = answer_(request);
        if (reply == "<silent>") {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (reply.compare(0, 6, "<slow>") == 0) {
            // Starts after the six-byte marker and sends a byte, then waits 100 times 10 ms,
            // checking stop_ so the destructor is not held up for a full second.
            for (size_t i = 6; i < reply.size() && !stop_; ++i) {
                if (!plat::NetWrite(conn, reply.substr(i, 1), 1000)) break;
                for (int t = 0; t < 100 && !stop_; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else {
            plat::NetWrite(conn, reply, 5000);
        }
        // One request per connection: each is closed after its answer.
        plat::NetClose(conn);
    }
}

std::string HttpReply(int status, const std::string& body) {
    // No Content-Length is sent; with HTTP/1.0 the body ends where the connection closes, which
    // Run does after writing.
    return "HTTP/1.0 " + std::to_string(status) + " Whatever\r\nContent-Type: text/plain\r\n\r\n" + body;
}

ScoreServerProcess::ScoreServerProcess() {
    char tmpl[] = "/tmp/mrd-scores-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX with a fresh name and creates the folder.
    folder = std::string(mkdtemp(tmpl)) + "/";
    db = folder + "scores.db";
    motd = folder + "motd.txt";
    std::ofstream(motd) << "Welcome to the tables\nBe kind\n";
}

ScoreServerProcess::~ScoreServerProcess() {
    // The server is stopped before its folder is removed, so it is not writing there.
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

bool ScoreServerProcess::Start(const std::vector<std::string>& options) { return Launch(options) && Listening(); }

bool ScoreServerProcess::Launch(const std::vector<std::string>& options) {
    // Port 0 leaves the choice of port to the server, which Listening reads from its first line.
    std::vector<std::string> args = {MRD_SCORE_SERVER, "--port", "0", "--db", Store(), "--motd", motd};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // The pointers refer into args, which lives until execv or the return.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errPath = folder + "stderr.txt";
    int out[2];
    // O_CLOEXEC keeps the pipe out of the server except for the copy dup2 makes as its standard
    // output.
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // no server outlives a killed test
        dup2(out[1], 1);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) dup2(err, 2);
        if (fileSizeLimit > 0) {
            // A full disk as the server sees it: writes past the limit fail.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(MRD_SCORE_SERVER, argv.data());
        // Reached only when execv fails; _exit leaves without running the test's destructors in
        // the child.
        _exit(127);
    }
    // With the parent's write end closed, a read returns 0 once the child has exited.
    close(out[1]);
    pid = child;
    output_ = out[0];
    return true;
}

bool ScoreServerProcess::Listening() {
    if (output_ < 0) return false;
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reads until the first full line, a read of 0 or less, or 20 s, polling every 100 ms.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{output_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = read(output_, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    close(output_);
    output_ = -1;
    line = line.substr(0, line.find('\n'));  // the first address, when there are several
    const size_t colon = line.rfind(':');
    if (line.compare(0, 13, "listening on ") != 0 || colon == std::string::npos) {
        // A server that did not announce itself is stopped, not left running.
        Stop();
        return false;
    }
    port = std::atoi(line.c_str() + colon + 1);
    address = line.substr(13);
    return port > 0;
}

int ScoreServerProcess::Stop() {
    if (pid == 0) return -1;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Cleared so a second Stop, or Kill, does nothing and Stop returns -1.
    pid = 0;
    // -1 also when the server ended by a signal rather than an exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ScoreServerProcess::Kill() {
    if (pid == 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

std::string ScoreServerProcess::Log() const { return FileBytes(folder + "stderr.txt"); }

int ConnectLoopback(int port, int readTimeoutSeconds) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{readTimeoutSeconds, 0};
    // Reads on this socket fail after readTimeoutSeconds without data.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened gives "".
    s << in.rdbuf();
    return s.str();
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool SettleOnline() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Steps the request with 1 ms pauses until it is no longer busy or 20 s have passed.
    while (OnlineBusy() && std::chrono::steady_clock::now() < until) {
        OnlineStep();
        SleepMs(1);
    }
    return !OnlineBusy();
}
