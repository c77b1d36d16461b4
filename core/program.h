// program.h — program-wide values that start-up creates and every loop shares.
#pragma once

// 1 in a build that names a score server, else 0.
int OnlineBuild();

// What start-up sets and every loop shares.
struct ProgramState {
    int Difficulty = 0;                    // 0 Easy, 1 Medium, 2 Hard
    int InGame = 0;                        // 0 menus, 1 playing, 2 paused
    int MouseDriven = 0;                   // 0: this game is played with keys or joystick
    int ControlPlayers = 4;                // players offered on the controls page (4)
    int BadgeCount = 16;                   // badges shown per score entry (16)
    int OnlineEnabled = OnlineBuild();     // 1 only in a build that names a score server (fixed at build time)
};
extern ProgramState Program;

