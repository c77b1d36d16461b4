// name_entry.cpp — the "Enter Your Name" screen.
#include "scores/name_entry.h"

#include "core/assets.h"
#include "core/clock.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/random.h"
#include "platform/platform.h"
#include "present/background.h"
#include "present/draw.h"
#include "present/frame.h"
#include "scores/scores.h"

NameEntryState NameEntry;

bool NameCharAllowed(int code) { return code > 31 && code <= 255 && code != '|'; }

static void DrawNameScreen() {
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    BeginFrame(1);
    ResetDrawState();
    DrawBackground();
    SetInk(0, 255, 0);
    UseFontHandle(Assets.ExtraFonts[6]);
    PrintAt(W / 2, H / 2 - 100, "Enter Your Name", 1, 1);
    UseFontHandle(Assets.ExtraFonts[5]);
    const std::string cursor = Millis() % 600 < 300 ? "_" : " ";
    PrintAt(W / 2 - plat::TextWidth(Identity.PlayerName) / 2, H / 2, Identity.PlayerName + cursor, 0, 1);
}

// Keeps the screen up (without typing) until Escape, Enter and the left
// button are all up, so the press that ended the game or the entry does
// not carry over.
static void WaitForRelease() {
    while (plat::KeyDown(KeyEscape) || plat::KeyDown(KeyEnter) || plat::MouseDown(1)) {
        DrawNameScreen();
        PresentFrame(1);
    }
}

// Forgets typed characters and Backspace/Enter presses not yet taken.
static void DiscardKeystrokes() {
    while (plat::GetChar() != 0) {
    }
    plat::KeyHit(KeyBackspace);
    plat::KeyHit(KeyEnter);
}

void EnterName() {
    DiscardKeystrokes();
    WaitForRelease();
    DiscardKeystrokes();  // nor what was typed while waiting
    NameEntry.NameEntryActive = 1;
    for (;;) {
        const int ch = plat::GetChar();
        if (NameCharAllowed(ch) && Identity.PlayerName.size() < NameMaxLength) Identity.PlayerName += char(ch);
        if (plat::KeyHit(KeyBackspace) && !Identity.PlayerName.empty()) Identity.PlayerName.pop_back();
        DrawNameScreen();
        const bool done = plat::KeyHit(KeyEnter) || plat::MouseDown(1) || plat::KeyDown(KeyEscape);
        PresentFrame(1);
        if (done) break;
    }
    NameEntry.NameEntryActive = 0;
    SeedRnd(Millis());
    WaitForRelease();
}

