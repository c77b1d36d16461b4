// game_keys.h — scripted keys around a whole game: leaving it through the
// pause menu, and answering name entry. For the scripted-input onPoll
// callbacks of game tests.
#pragma once

#include <cstdint>

#include "core/program.h"
#include "platform/platform.h"

// Once the pause menu is open (InGame 2): let go of Escape, Down to
// "Quit", then Z, let go once the menu has closed. The caller presses
// Escape to open it.
struct PauseMenuQuit {
    uint64_t menuStart = 0;  // the frame the menu was first seen open (0: not yet)
    void operator()(uint64_t frame, plat::InputState& in) {
        if (Program.InGame == 2) {
            if (menuStart == 0) menuStart = frame;
            if (frame == menuStart) in.Release(KeyEscape);
            if (frame == menuStart + 3) in.Press(KeyArrowDown);
            if (frame == menuStart + 5) in.Release(KeyArrowDown);
            if (frame == menuStart + 7) in.Press(KeyZ);
        }
        if (Program.InGame != 2 && menuStart != 0) in.Release(KeyZ);
    }
};

// Presses and releases Return on alternate frames while no game is on, so
// name entry ends.
inline void AnswerNameEntry(uint64_t frame, plat::InputState& in) {
    if (Program.InGame != 0) return;
    if (frame % 2) in.Press(KeyEnter);
    else in.Release(KeyEnter);
}
