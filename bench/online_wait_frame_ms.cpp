// online_wait_frame_ms — the longest front-end frame while the Online tab
// waits for a score server that takes the connection and never answers.
//
// Starts the program for real (default Setup: an 800 x 600 window) in a
// temporary program folder with the Online tab shown, logs in against a
// loopback listener that never accepts (the system completes the
// connection, nothing is ever said), and times every FrontEndFrame until
// the read time-out (2 s here) ends the request. Pacing sleeps run on a
// virtual clock, so only the frame's work, and any wait inside it, counts.
// A client that blocks shows the time-out itself as its longest frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "core/program.h"
#include "frontend/frontend.h"
#include "online/online.h"
#include "online/thttp.h"
#include "platform/platform.h"
#include "program/startup.h"
#include "tests/support/doubles.h"

MRD_FIGURE(online_wait_frame_ms, "ms") {
    BenchProgramFolder folder("online-wait");
    BenchMachine machine;

    double result = NAN;
    int port = 0;
    const int silent = plat::NetListen(0, port);  // never accepts
    if (!StartUp()) {
        Note("start-up failed (no display?)");
    } else if (silent == 0) {
        Note("no loopback listener");
    } else {
        Front = {};
        Program.OnlineEnabled = 1;
        Online.OnlineServer = "127.0.0.1:" + std::to_string(port);
        HttpLimits.ThttpReadTimeoutMs = 2000;
        Front.CurrentTab = 1;
        for (int i = 0; i < 40; ++i) FrontEndFrame();
        ScoreBook.OnlineUser = "bench";
        ScoreBook.OnlinePassword = "benchpass";
        std::vector<double> ms;
        const auto start = std::chrono::steady_clock::now();
        PerformLogin();
        while (OnlineBusy() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            const auto t0 = std::chrono::steady_clock::now();
            FrontEndFrame();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        const double waited =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::sort(ms.begin(), ms.end());
        if (!ms.empty()) {
            result = ms.back();
            char line[240];
            std::snprintf(line, sizeof line,
                          "%zu frames over a %.0f ms wait ending \"%s\"; median %.3f ms; goal: no frame over 50 ms",
                          ms.size(), waited, Online.LoginError.c_str(), ms[ms.size() / 2]);
            Note(line);
        }
        Online = {};
        HttpLimits = {};
    }
    plat::NetClose(silent);
    plat::Shutdown();
    return result;
}
