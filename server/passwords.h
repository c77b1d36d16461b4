// passwords.h — password hashes and the workers that make and check them.
//
// Hashes are libsodium's pwhash strings (Argon2id, salted). A hash costs
// tens of milliseconds of CPU, so the request threads never compute one:
// they hand the job to a few workers behind a bounded queue, and a full
// queue is refused at once (the caller answers 503) instead of waiting.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HashCost {
    unsigned long long ops;
    size_t memory;
    // Argon2id with 19 MiB and 2 passes: the usual choice for a log-in
    // service (libsodium's "interactive" 64 MiB makes each hash map and
    // unmap fresh memory, which stalls the process's other threads).
    static HashCost Standard();
    // The smallest cost libsodium takes (for the fuzz target only).
    static HashCost Cheapest();
};

class Passwords {
public:
    // False when libsodium does not start.
    bool Start(const HashCost& cost);
    // A new hash string of password ("" when out of memory).
    std::string Make(const std::string& password) const;
    // True when the hash string is password's.
    static bool Matches(const std::string& hash, const std::string& password);
    // A hash of a random password, checked in place of an unknown account
    // so that refusing it takes as long as refusing a known one.
    const std::string& Dummy() const { return dummy_; }

private:
    HashCost cost_ = HashCost::Standard();
    std::string dummy_;
};

// A fixed number of threads running jobs from a queue of bounded length.
class HashWorkers {
public:
    HashWorkers(int workers, int queueLength);
    ~HashWorkers();
    // Queues a job; false (the job dropped) when the queue is full or the
    // workers are stopping.
    bool Submit(std::function<void()> job);
    // Runs every job already queued, then ends the threads.
    void Stop();
    // Jobs queued or running now.
    size_t Busy();

private:
    void Run();
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    size_t queueLength_;
    size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
