// program.cpp — program-wide values and their defaults.
#include "core/program.h"

#include <algorithm>
#include <iterator>

// On only in a build that names a score server (MRD_ONLINE_SERVER).
#ifndef MRD_ONLINE_ENABLED
#define MRD_ONLINE_ENABLED 0
#endif

int Difficulty = 0;
int InGame = 0;
int MouseDriven = 0;
int ControlPlayers = 4;
int BadgeCount = 16;
int OnlineEnabled = MRD_ONLINE_ENABLED;
int GameScore = 0;
int BestTable[31];
std::vector<std::string> OnlineLines(20);
int OnlineCount = 0;

void ResetSharedState() {
    Difficulty = 0;
    InGame = 0;
    MouseDriven = 0;
    ControlPlayers = 4;
    BadgeCount = 16;
    OnlineEnabled = MRD_ONLINE_ENABLED;
    GameScore = 0;
    std::fill(std::begin(BestTable), std::end(BestTable), 0);
    OnlineLines.assign(20, std::string());
    OnlineCount = 0;
}
