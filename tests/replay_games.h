// replay_games.h — real recorded games for the score server's tests: the
// swinging player plays a game through the game's own frame code, and the
// replay it leaves is what the game would upload with its record.
#pragma once

#include <cstdint>
#include <string>

#include "scores/replay.h"
#include "scores/scores.h"

// A game of the swinging player on difficulty (0-2), left through the pause
// menu after quitAt frames (0: played until the time runs out), as the
// replay of a record with timestamp stamp and name.
Replay PlayedGame(int difficulty, uint32_t quitAt, int64_t stamp, const std::string& name);
// The same inputs with one frame's controls changed so that the game ends
// otherwise (the claim left as it was); false when no such frame was found.
bool WithOutcomeChanged(const Replay& r, Replay& out);
// The record the game submits for the game of a replay.
Scores RecordOf(const Replay& r);

// The replay upload exactly as the game's client writes it (HTTP/1.0, bare
// LF line ends, a doubled "/" in front of the path).
std::string UploadRequest(const std::string& user, const std::string& password, const std::string& bytes);
// A reply read off the wire with its body as raw bytes.
struct RawReply {
    int status = 0;
    std::string head;  // status line and headers, CR removed
    std::string body;
    std::string Header(const std::string& name) const;  // "" when absent
};
// Sends request bytes to a loopback port and reads the reply to its end.
RawReply Exchange(int port, const std::string& request);
