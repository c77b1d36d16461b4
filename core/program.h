// program.h — program-wide values that start-up creates and every loop shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern int Difficulty;          // 0 Easy, 1 Medium, 2 Hard
extern int InGame;              // 0 menus, 1 playing, 2 paused
extern int MouseDriven;         // 0: this game is played with keys or joystick
extern int ControlPlayers;      // players offered on the controls page (4)
extern int BadgeCount;          // badges shown per score entry (16)
extern int OnlineEnabled;       // 1 only in a build that names a score server (fixed at build time)
extern int GameScore;           // score of the game being played
extern int BestTable[31];       // per-game bests, entries 1..30
extern std::vector<std::string> OnlineLines;  // 20 slots
extern int OnlineCount;

// Sets every value above to its start-up default.
void ResetSharedState();
