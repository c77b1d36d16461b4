// online_window — the game as a build that names a score server, with the
// server (and the authorities trusted for TLS) given on the command line,
// for the Xvfb test of the Online tab. The game itself takes no arguments.
// Usage: mrdangleton-online-window <[https://]host:port> [authorities.pem]
#include "core/program.h"
#include "frontend/frontend.h"
#include "online/online.h"
#include "online/thttp.h"
#include "platform/platform.h"
#include "program/startup.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (!StartUp()) {
        plat::Shutdown();
        return 1;
    }
    Program.OnlineEnabled = 1;
    Online.OnlineServer = argv[1];
    if (argc > 2) HttpLimits.ThttpTrustFile = argv[2];
    FrontEnd();
    return 0;
}
