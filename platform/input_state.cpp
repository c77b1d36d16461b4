// input_state.cpp — the input state's rules: taps that last one frame, and
// Alt+Enter as a request for full screen instead of an Enter press.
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

}  // namespace plat
