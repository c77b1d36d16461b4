// verifier.h — the thread that plays uploaded replays again.
//
// The game's simulation keeps its state in the process's globals, so one
// thread runs every re-simulation, one after another, at a lower priority
// than the request threads and the hash workers (a long replay never slows
// a table read). Jobs wait in a queue of bounded length; a full queue is
// refused at once (the caller answers 503). Stop ends it within a deadline:
// what is queued runs until then, the rest is dropped (each job told so) and
// the running one is stopped between two frames.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "game/rerun.h"
#include "scores/replay.h"

class ReplayVerifier {
public:
    // Plays r again for at most maxFrames frames, stopping early (a result
    // that does not match) once stop is set.
    using Simulate = std::function<RerunResult(const Replay& r, uint32_t maxFrames, const std::atomic<bool>& stop)>;
    // done gets the result; dropped is called instead when the job never ran
    // to its end (the server stopping).
    struct Job {
        std::shared_ptr<const Replay> replay;
        std::function<void(const RerunResult&)> done;
        std::function<void()> dropped;
    };

    ReplayVerifier(int queueLength, uint32_t maxFrames, Simulate simulate);
    ~ReplayVerifier();
    // Queues a job; false (nothing called) when the queue is full or the
    // verifier is stopping.
    bool Submit(Job job);
    // Takes no more jobs, runs the queued ones until deadline, then drops
    // what is left and ends the thread. The number of jobs dropped.
    size_t Stop(std::chrono::steady_clock::time_point deadline);

private:
    void Run();
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    size_t queueLength_;
    bool running_ = false, stopping_ = false;
    std::atomic<bool> cut_{false};  // the running job is to stop now
    size_t droppedRunning_ = 0;     // 1 when the running job was stopped half-way
    uint32_t maxFrames_;
    Simulate simulate_;
    std::thread thread_;
};

// The game's own re-simulation (game/rerun), stopping between two frames
// once stop is set: what the server's verifier runs.
RerunResult ResimulateReplay(const Replay& r, uint32_t maxFrames, const std::atomic<bool>& stop);
