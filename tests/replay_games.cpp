// replay_games.cpp — games and replay uploads for the score server's tests.
#include "tests/replay_games.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

#include "core/display.h"
#include "core/program.h"
#include "core/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/rerun.h"
#include "input/controls.h"
#include "scores/scramble.h"
#include "tests/harness.h"
#include "tests/net_fixtures.h"
#include "tests/swinging_player.h"

// Plays one game with the swinging player from a clean slate. Settings, joypads and queued input
// are cleared and the virtual size is fixed at 1280 by 960, so input comes only from the player.
Replay PlayedGame(int difficulty, uint32_t quitAt, int64_t stamp, const std::string& name) {
    VirtualMachine vm;
    Config = {};
    Joypads = {};
    plat::FlushInput();
    Screen.VirtualWidth = 1280;
    Screen.VirtualHeight = 960;
    Program.Difficulty = difficulty;
    BeginGame();
    SwingingPlayer player;
    // A quitAt of 0 means play until the game ends; otherwise play also stops once the replay
    // holds quitAt frames.
    while (Game.GameEnd == 0 && (quitAt == 0 || Game.GameReplay.frames < quitAt)) {
        player.Decide(plat::Input());
        GameTick(false);
    }
    Replay r = Game.GameReplay;
    // Any end other than GameEnd 1, including a stop at quitAt, is marked as a quit.
    r.quit = Game.GameEnd == 1 ? 0 : 1;
    r.timestamp = stamp;
    r.name = name;
    plat::FlushInput();
    return r;
}

bool WithOutcomeChanged(const Replay& r, Replay& out) {
    // Frames from the middle on, each tried with the other controls until
    // the game comes out otherwise.
    for (uint32_t f = r.frames / 2; f < r.frames; f += 7)
        for (int flip = 1; flip < 4; ++flip) {
            // Frames are tried from the middle on in steps of 7, e.g. 50, 57 … 99 for a 100-frame
            // replay. For each one the replay is rebuilt frame by frame, with that frame's
            // controls XORed by 1, 2 or 3, and AddFrame regroups the frames into runs.
            Replay changed = r;
            changed.runs.clear();
            changed.frames = 0;
            uint32_t at = 0;
            for (const ControlRun& run : r.runs)
                for (uint32_t i = 0; i < run.frames; ++i, ++at)
                    changed.AddFrame(at == f ? run.controls ^ flip : run.controls);
            const RerunResult got = RerunReplay(changed);
            // The first change whose rerun differs in score, level or length is returned; false
            // means none of the tries made a difference.
            if (got.score != r.score || got.level != r.level || got.frames != r.frames) {
                out = changed;
                return true;
            }
        }
    return false;
}

Scores RecordOf(const Replay& r) {
    Scores s;
    s.Score = r.score;
    s.Timestamp = r.timestamp;
    s.GameMode = r.difficulty;
    s.Name = r.name;
    s.Quit = r.quit;
    s.Best[30] = 1;
    return s;
}

std::string UploadRequest(const std::string& user, const std::string& password, const std::string& bytes) {
    // The user name and password are scrambled with CredentialKey, then joined to the user name
    // again and scrambled once more to form the Input parameter.
    const std::string input = Scramble(user + "|" + Scramble(user + "|" + password, CredentialKey), "");
    return "POST //enscore/replay.php?Week=275&Input=" + input +
           " HTTP/1.0\nHost: 127.0.0.1\nUser-Agent: KestrelThttp/1.0\nContent-Length: " +
           std::to_string(bytes.size()) + "\nContent-Type: application/octet-stream\n\n" + bytes;
}

std::string RawReply::Header(const std::string& name) const {
    // A newline goes in front of both the lowered head and the key, so only whole header names at
    // a line start match, the first line included. from then maps back into head: the key
    // "\ncontent-type: " found at 0 gives from 14, the value's first character.
    std::string lower = "\n";
    for (char c : head) lower += char(std::tolower(static_cast<unsigned char>(c)));
    std::string key = "\n";
    for (char c : name) key += char(std::tolower(static_cast<unsigned char>(c)));
    key += ": ";
    const size_t at = lower.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at - 1 + key.size();
    const size_t end = head.find('\n', from);
    return head.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

RawReply Exchange(int port, const std::string& request) {
    RawReply r;
    const int fd = ConnectLoopback(port, 120);
    if (fd < 0) return r;
    size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a write to a closed socket into an error instead of a SIGPIPE that
        // would end the test process.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // answered (and closed) before the whole body went
        sent += size_t(n);
    }
    std::string raw;
    char buf[65536];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) raw.append(buf, size_t(n));
    close(fd);
    const size_t end = raw.find("\r\n\r\n");
    // No blank line after the headers, or no "HTTP/" at the start, gives an empty RawReply.
    if (end == std::string::npos || raw.compare(0, 5, "HTTP/") != 0) return r;
    for (size_t i = 0; i < end; ++i)
        if (raw[i] != '\r') r.head += raw[i];
    // The status is the number after the first space, e.g. 200 from "HTTP/1.0 200 OK".
    r.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
    r.body = raw.substr(end + 4);
    return r;
}
