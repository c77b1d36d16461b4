// verifier.cpp — the one re-simulation thread and its queue.
#include "server/verifier.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>


// A negative queue length counts as zero, so Submit then takes a job only while nothing is queued
// or running.
ReplayVerifier::ReplayVerifier(int queueLength, uint32_t maxFrames, Simulate simulate)
    : queueLength_(size_t(queueLength < 0 ? 0 : queueLength)), maxFrames_(maxFrames), simulate_(std::move(simulate)) {
    // Started in the body, after every member has been initialised, because Run reads them at
    // once.
    thread_ = std::thread([this] { Run(); });
}

ReplayVerifier::~ReplayVerifier() { Stop(std::chrono::steady_clock::now()); }

bool ReplayVerifier::Submit(Job job) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // One runs; queueLength_ more wait.
        if (stopping_ || queue_.size() + (running_ ? 1 : 0) >= 1 + queueLength_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_all();
    return true;
}

size_t ReplayVerifier::Stop(std::chrono::steady_clock::time_point deadline) {
    std::deque<Job> left;
    {
        std::unique_lock<std::mutex> g(lock_);
        if (!thread_.joinable()) return 0;
        stopping_ = true;
        wake_.notify_all();
        // The destructor passes the current time as the deadline, so this returns at once there
        // and every job still queued is dropped.
        wake_.wait_until(g, deadline, [this] { return queue_.empty() && !running_; });
        left.swap(queue_);
        // cut_ is atomic because simulate_ reads it without the lock; setting it stops the running
        // job between two frames and makes Run return at its next check.
        cut_ = true;
        wake_.notify_all();
    }
    for (Job& job : left)
        if (job.dropped) job.dropped();
    thread_.join();
    // droppedRunning_ is read only after join, so the thread's write is seen here; it adds at most
    // one job.
    return left.size() + droppedRunning_;
}

void ReplayVerifier::Run() {
    // Below the request threads and the hash workers: a re-simulation takes
    // only the CPU they leave.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 15);
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        wake_.wait(g, [this] { return stopping_ || !queue_.empty(); });
        // With stopping_ alone the thread keeps draining the queue; it ends once the queue is
        // empty or cut_ is set.
        if (queue_.empty() || cut_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        // Unlocked for the whole simulation so Submit and Stop can proceed meanwhile; running_
        // still counts this job against the queue limit.
        g.unlock();
        const RerunResult result = simulate_(*job.replay, maxFrames_, cut_);
        // Stopped half-way: no verdict either way.
        if (cut_) {
            droppedRunning_ = 1;
            if (job.dropped) job.dropped();
        } else if (job.done) {
            job.done(result);
        }
        // The replay and callbacks are released before the lock is taken again, so their
        // destruction never runs under the lock.
        job = Job();
        g.lock();
        running_ = false;
        wake_.notify_all();
    }
}
