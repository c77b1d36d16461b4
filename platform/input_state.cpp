// input_state.cpp — the input state's rules: taps that last one frame, and
// Alt+Enter as a request for full screen instead of an Enter press.
#include <cstring>

#include "platform/platform.h"

namespace plat {

namespace {

// A press: counted as a hit unless the key already counts as held (a
// second press of a held key changes nothing).
void Down(bool& held, int& hits, bool& unread, int& letGo) {
    if (held && letGo == 0) return;
    ++hits;
    held = true;
    unread = true;
    letGo = 0;
}

// A release: at once when a frame has seen the key held, else after one has.
void Up(bool& held, bool unread, int& letGo) {
    if (!held) return;
    if (unread) {
        if (letGo == 0) letGo = 1;
        return;
    }
    held = false;
    letGo = 0;
}

// A deferred release that a read has now seen through takes effect.
void LetGoIfRead(bool& held, bool unread, int& letGo) {
    if (letGo == 0 || unread) return;
    held = false;
    letGo = 0;
}

void Settle(bool& held, bool& unread, int& letGo) {
    if (letGo == 0) return;
    if (!unread || letGo >= 2) {
        held = false;
        unread = false;
        letGo = 0;
    } else {
        ++letGo;
    }
}

}  // namespace

void InputState::Press(int key) {
    if (key <= 0 || key >= 256) return;
    const bool alt = (keyHeld[KeyLeftAlt] && keyLetGo[KeyLeftAlt] == 0) ||
                     (keyHeld[KeyRightAlt] && keyLetGo[KeyRightAlt] == 0);
    if (key == KeyEnter && alt && !keyHeld[KeyEnter]) {
        ++fullscreenToggles;
        return;
    }
    Down(keyHeld[key], keyHits[key], keyUnread[key], keyLetGo[key]);
}

void InputState::Release(int key) {
    if (key > 0 && key < 256) Up(keyHeld[key], keyUnread[key], keyLetGo[key]);
}

void InputState::PressMouse(int b) {
    if (b > 0 && b < 4) Down(mouseHeld[b], mouseHits[b], mouseUnread[b], mouseLetGo[b]);
}

void InputState::ReleaseMouse(int b) {
    if (b > 0 && b < 4) Up(mouseHeld[b], mouseUnread[b], mouseLetGo[b]);
}

void InputState::LetGoRead() {
    for (int k = 0; k < 256; ++k) LetGoIfRead(keyHeld[k], keyUnread[k], keyLetGo[k]);
    for (int b = 0; b < 4; ++b) LetGoIfRead(mouseHeld[b], mouseUnread[b], mouseLetGo[b]);
}

void InputState::EndFrame() {
    for (int k = 0; k < 256; ++k) Settle(keyHeld[k], keyUnread[k], keyLetGo[k]);
    for (int b = 0; b < 4; ++b) Settle(mouseHeld[b], mouseUnread[b], mouseLetGo[b]);
}

// ---------------------------------------------------------------- reading it
// The same on every back end: each keeps the state (Input()) and fills it
// in PollInput.

bool KeyDown(int key) {
    InputState& s = Input();
    if (key <= 0 || key >= 256 || !s.keyHeld[key]) return false;
    s.keyUnread[key] = false;
    return true;
}

int KeyHit(int key) {
    if (key <= 0 || key >= 256) return 0;
    InputState& s = Input();
    const int n = s.keyHits[key];
    s.keyHits[key] = 0;
    return n;
}

int GetChar() {
    InputState& s = Input();
    if (s.typed.empty()) return 0;
    const int c = s.typed.front();
    s.typed.erase(s.typed.begin());
    return c;
}

bool MouseDown(int button) {
    InputState& s = Input();
    if (button <= 0 || button >= 4 || !s.mouseHeld[button]) return false;
    s.mouseUnread[button] = false;
    return true;
}

int MouseHit(int button) {
    if (button <= 0 || button >= 4) return 0;
    InputState& s = Input();
    const int n = s.mouseHits[button];
    s.mouseHits[button] = 0;
    return n;
}

float PointerX() { return Input().pointerX; }
float PointerY() { return Input().pointerY; }

bool CloseRequested() {
    InputState& s = Input();
    const bool c = s.closeRequested;
    s.closeRequested = false;
    return c;
}

int FullscreenToggles() {
    InputState& s = Input();
    const int n = s.fullscreenToggles;
    s.fullscreenToggles = 0;
    return n;
}

bool FocusLost() {
    InputState& s = Input();
    const bool lost = s.focusLost;
    s.focusLost = false;
    return lost;
}

bool WindowHidden() { return Input().hidden; }
bool WindowInBackground() { return Input().background; }

// Forgets every key, button and typed character and the pending window
// requests; the pointer's place and the window's state stay.
void FlushInput() {
    InputState& s = Input();
    std::memset(s.keyHeld, 0, sizeof s.keyHeld);
    std::memset(s.keyHits, 0, sizeof s.keyHits);
    std::memset(s.mouseHeld, 0, sizeof s.mouseHeld);
    std::memset(s.mouseHits, 0, sizeof s.mouseHits);
    std::memset(s.keyUnread, 0, sizeof s.keyUnread);
    std::memset(s.keyLetGo, 0, sizeof s.keyLetGo);
    std::memset(s.mouseUnread, 0, sizeof s.mouseUnread);
    std::memset(s.mouseLetGo, 0, sizeof s.mouseLetGo);
    s.typed.clear();
    s.closeRequested = false;
    s.fullscreenToggles = 0;
    s.focusLost = false;
}

}  // namespace plat
