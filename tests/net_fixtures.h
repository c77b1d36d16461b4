// net_fixtures.h — servers for the online tests: a scripted HTTP server in
// a thread on the loopback interface, and the real mrdangleton-scores
// started as a child process on a free loopback port.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers every connection with answer(request bytes); the request is read
// up to its closing CR LF, a post up to the end of its body. An answer of "<silent>" keeps the connection open
// without a word until the server stops; "<slow>" followed by a reply sends
// that reply one byte a second.
struct FakeServer {
    explicit FakeServer(std::function<std::string(const std::string&)> answer);
    ~FakeServer();
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    std::vector<std::string> Requests();
    void Forget();  // the requests so far
    int port = 0;

private:
    void Run();
    std::function<std::string(const std::string&)> answer_;
    std::mutex lock_;
    std::vector<std::string> requests_;
    std::atomic<bool> stop_{false};
    int listener_ = 0;
    std::thread thread_;
};

// An HTTP/1.0 reply with a status and a body, lines ended by CR LF.
std::string HttpReply(int status, const std::string& body);

// mrdangleton-scores as a child process, with a fresh database and message
// of the day in a temporary folder; its standard error (the request log)
// goes to a file there.
struct ScoreServerProcess {
    ScoreServerProcess();
    ~ScoreServerProcess();
    // Starts the server on a free port, with more options when given; false
    // when it did not come up.
    bool Start(const std::vector<std::string>& options = {});
    // Start in two halves, for starting several at once: Launch runs the
    // program, Listening waits for its port.
    bool Launch(const std::vector<std::string>& options = {});
    bool Listening();
    // Ends it with SIGTERM and waits; its exit status (-1 when not running).
    int Stop();
    // Ends it with SIGKILL, at once.
    void Kill();
    // host:port as the server printed it ("[::1]:port" for IPv6).
    std::string Address() const { return address; }
    // What it wrote to standard error so far.
    std::string Log() const;
    // What --db names: the SQLite file db unless set (e.g. a PostgreSQL URI).
    std::string Store() const { return store.empty() ? db : store; }
    std::string folder;  // ends in '/': scores.db and motd.txt live here
    std::string db, motd;
    std::string store;
    std::string address;
    int port = 0;
    int pid = 0;
    long fileSizeLimit = 0;  // bytes any file of the server may reach (0: no limit)

private:
    int output_ = -1;
};

// A TCP connection to 127.0.0.1:port whose reads give up after
// readTimeoutSeconds of silence; -1 when it cannot be made.
int ConnectLoopback(int port, int readTimeoutSeconds);

// All bytes of a file ("" when it cannot be read).
std::string FileBytes(const std::string& path);

// Moves the online request on its way on (OnlineStep) until it has ended,
// for at most 20 s; true when it has.
bool SettleOnline();
void SleepMs(int ms);
