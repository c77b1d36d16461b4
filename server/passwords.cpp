// passwords.cpp — libsodium's pwhash and the bounded worker pool.
#include "server/passwords.h"

#include <sodium.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Picks the hash cost, makes and checks pwhash strings, and runs jobs on a bounded thread pool.
// Start must run before Make, because it initialises the library, stores the cost that Make reads
// and builds the dummy hash from random bytes. HashWorkers threads all run Run, and they share one
// mutex, the deque, the running count and the stopping flag with Submit, Busy and Stop. A job
// counts against the capacity from the moment it is queued until it returns. Stop lets the threads
// drain the queue before joining them.
HashCost HashCost::Standard() { return {2, size_t(19) << 20}; }

HashCost HashCost::Cheapest() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

bool Passwords::Start(const HashCost& cost) {
    if (sodium_init() < 0) return false;
    cost_ = cost;
    unsigned char random[24];
    randombytes_buf(random, sizeof random);
    // Holds the hex text of the 24 random bytes: 48 digits plus the terminating NUL, so 49 bytes.
    char text[2 * sizeof random + 1];
    sodium_bin2hex(text, sizeof text, random, sizeof random);
    dummy_ = Make(text);
    // Start reports failure when this first hash cannot be made, so a started Passwords always has
    // a non-empty Dummy.
    return !dummy_.empty();
}

std::string Passwords::Make(const std::string& password) const {
    char made[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(made, password.data(), password.size(), cost_.ops, cost_.memory) != 0) return "";
    return made;
}

bool Passwords::Matches(const std::string& hash, const std::string& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// A negative queue length counts as 0, and then jobs are taken only while a worker is free.
HashWorkers::HashWorkers(int workers, int queueLength) : queueLength_(size_t(queueLength < 0 ? 0 : queueLength)) {
    // Asking for 0 or fewer workers still starts one thread. With 2 workers and a queue of 3,
    // Submit refuses once queued plus running jobs reach 5.
    for (int i = 0; i < (workers < 1 ? 1 : workers); ++i) threads_.emplace_back([this] { Run(); });
}

HashWorkers::~HashWorkers() { Stop(); }

bool HashWorkers::Submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // A job waits only when every worker is busy; the queue holds the waiting ones.
        if (stopping_ || queue_.size() + running_ >= threads_.size() + queueLength_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void HashWorkers::Stop() {
    {
        std::lock_guard<std::mutex> g(lock_);
        // A second Stop, such as the destructor's after an explicit one, finds no threads and
        // returns at once.
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

size_t HashWorkers::Busy() {
    std::lock_guard<std::mutex> g(lock_);
    return queue_.size() + running_;
}

void HashWorkers::Run() {
    // Below the request threads: a burst of hashes takes the CPU they leave.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        wake_.wait(g, [this] { return stopping_ || !queue_.empty(); });
        // While stopping, this test stays false as long as jobs remain, so the loop goes on
        // draining them.
        if (queue_.empty()) return;  // stopping, and nothing left to do
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        // The lock is released for the job, so Submit and Busy are not held up for the tens of
        // milliseconds a hash takes.
        g.unlock();
        job();
        g.lock();
        --running_;
    }
}
