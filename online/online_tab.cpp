// online_tab.cpp — the Online tab: the log-in form and the logged-in view.
//
// The form takes the user name and the password (typed, with a blinking
// cursor), says why a log-in failed and logs in once per press of its
// button; the logged-in view has the Refresh button and the message of the
// day. While a request is on its way the tab says what it waits for, with a
// small spinner, and its button cancels it. The first time the tab shows, a
// remembered account logs in by itself. Depends on online/online.h,
// present/draw, input/controls (typing), core/ (display size, program-wide
// lines) and audio/sfx.
#include <cmath>

#include "audio/sfx.h"
#include "core/clock.h"
#include "core/display.h"
#include "core/program.h"
#include "input/controls.h"
#include "online/online.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "scores/scores.h"


// The left button is down (a tap shorter than a frame reads as down once:
// the input layer keeps it held until it has been read).
static bool LeftPressed() { return plat::MouseDown(1); }

// Forgets the hits of the keys the form moves with, so an old press of one
// of them cannot act on a field that has just been entered.
static void ForgetFieldKeys() {
    for (int k : {KeyTab, KeyEnter, KeyArrowUp, KeyArrowDown}) plat::KeyHit(k);
}

static void DrawHints(int X, int& y) {
    UseFont(1, 3);
    SetInk(255, 255, 255, 1);
    PrintAt(X + 10, y, "If you're new..");
    y += 30;
    PrintAt(X + 30, y, "Use a new name,");
    y += 30;
    PrintAt(X + 30, y, "and you'll be registered.");
    y += 60;
    SetInk(255, 255, 180);
    PrintAt(X + 10, y, "If you're returning..");
    y += 30;
    PrintAt(X + 30, y, "Simply log back in.");
    y += 60;
    SetInk(180, 255, 255);
    PrintAt(X + 10, y, "Use a password that's");
    y += 30;
    PrintAt(X + 30, y, "easy to remember!!");
    y += 30;
}

// The tab's button (Login, Refresh, or Cancel while a request is on its
// way) acts once per press, however long the press lasts.
static bool ButtonPressed(bool over) {
    bool pressed = false;
    if (over && LeftPressed() && Online.ButtonLatch == 0) {
        Online.ButtonLatch = 1;
        pressed = true;
    }
    if (!plat::MouseDown(1)) Online.ButtonLatch = 0;
    return pressed;
}

// What the request on its way waits for, with dots that come and go and a
// ring of eight squares whose bright one goes round; (x, y) is the text's
// top left.
static void WaitingLine(int x, int y) {
    if (!OnlineBusy()) return;
    const int f = Online.OnlinePending.frames;
    const int lit = (f / 4) % 8;
    const float cx = float(x + 10), cy = float(y + 13);
    for (int i = 0; i < 8; ++i) {
        const double a = i * 3.14159265358979 / 4;
        const int behind = (lit - i + 8) % 8;
        SetInk(0, 255, 255, behind == 0 ? 1.0 : 0.75 - 0.09 * behind);
        plat::DrawRect(cx + float(9 * std::cos(a)) - 2, cy + float(9 * std::sin(a)) - 2, 4, 4);
    }
    UseFont(1, 3);
    SetInk(0, 255, 255);
    PrintAt(x + 28, y, OnlineWaitText() + std::string(size_t(1 + (f / 15) % 3), '.'));
}

static std::string FailureMessage() {
    if (ScoreBook.OnlineUser.size() < 4) return "USERNAME TOO SHORT";
    if (ScoreBook.OnlinePassword.size() < 4) return "PASSWORD TOO SHORT";
    return Online.LoginError.empty() ? "WRONG PASSWORD" : Online.LoginError;
}

// One field: label, box, text (or stars), cursor, focus by click, typing.
static void Field(int X, int labelY, int boxY, const char* label, int focusValue, std::string& text, bool hide,
                  bool cursorOnHigh) {
    const uint32_t t = Millis();
    UseFont(1, 2);
    SetInk(0, 180, 255);
    PrintAt(X + 10, labelY, label);
    UseFont(1, 3);
    SetInk(255, 255, 0);
    bool on = (t % 750 >= 325) == cursorOnHigh;
    if (Online.FieldFocus == focusValue) {
        SetInk(100, 255, 100);
        on = (t % 500 >= 250) == cursorOnHigh;
    }
    const bool over = MouseOver(X + 20, boxY, 200, 30);
    if (over) {
        SetInk(100, 255, 255);
        if (LeftPressed()) {
            if (Online.FieldFocus != focusValue) ForgetFieldKeys();
            Online.FieldFocus = focusValue;
            while (plat::GetChar() != 0) {
            }
        }
    }
    const std::string shown = hide ? std::string(text.size(), '*') : text;
    PrintAt(X + 20, boxY, shown + (on ? "_" : ""));
    if (Online.FieldFocus == focusValue) {
        text = TypeInto(text);
        if (!over && LeftPressed()) Online.FieldFocus = 0;
    }
}

// Enter leaves a field; Down or Tab goes to the password, Up or Tab back.
static void FieldKeys() {
    if (Online.FieldFocus == 0) return;
    const int enter = plat::KeyHit(KeyEnter), tab = plat::KeyHit(KeyTab);
    const int up = plat::KeyHit(KeyArrowUp), down = plat::KeyHit(KeyArrowDown);
    if (enter > 0) Online.FieldFocus = 0;
    else if (Online.FieldFocus == 1 && (down > 0 || tab > 0)) Online.FieldFocus = 2;
    else if (Online.FieldFocus == 2 && (up > 0 || tab > 0)) Online.FieldFocus = 1;
}

// The log-in the tab started by itself: no form while it runs.
static void AutoLoginView(int X) {
    const int H = Screen.VirtualHeight;
    UseFont(1, 3);
    SetInk(255, 255, 255, 1);
    PrintAt(X + 10, H - 542, "Welcome back,");
    SetInk(255, 255, 180);
    PrintAt(X + 30, H - 512, ScoreBook.OnlineUser);
    WaitingLine(X + 10, H - 452);
    UseFont(1, 2);
    SetInk(255, 180, 0);
    const bool over = MouseOver(X + 50, H - 30, 200, 30);
    if (over) SetInk(255, 255, 0);
    if (ButtonPressed(over)) CancelOnlineRequest();
    PrintAt(X + 70, H - 30, "Cancel");
}

static void LoginForm(int X) {
    const int H = Screen.VirtualHeight;
    int y = H - 542;
    DrawHints(X, y);
    if (OnlineBusy()) {
        y += 30;
        WaitingLine(X + 10, y);
        y += 30;
    } else if (Online.LoginFailed != 0) {
        y += 30;
        SetInk(255, 0, 0);
        PrintAt(X + 10, y, FailureMessage());
        y += 30;
    }
    if (Online.FieldFocus != Online.LastFocus) {
        Online.LastFocus = Online.FieldFocus;
        PlaySfx(99, 1, 1, 0);
    }
    Field(X, H - 150, H - 120, "Username", 1, ScoreBook.OnlineUser, false, true);
    Field(X, H - 90, H - 60, "Password", 2, ScoreBook.OnlinePassword, true, false);
    FieldKeys();

    UseFont(1, 2);
    SetInk(255, 180, 0);
    const bool over = MouseOver(X + 50, H - 30, 200, 30);
    if (over) SetInk(255, 255, 0);
    const bool busy = OnlineBusy();
    if (ButtonPressed(over)) {
        if (busy) CancelOnlineRequest();
        else PerformLogin();
    }
    PrintAt(X + 70, H - 30, busy ? "Cancel" : "Login");
}

static void LoggedInView(int X, int Wp) {
    UseFont(1, 4);
    SetInk(255, 255, 255);
    const bool over = MouseOver(X, 120, Wp, 50);
    if (over) SetInk(0, 255, 255);
    const bool busy = OnlineBusy();
    if (ButtonPressed(over)) {
        if (busy) CancelOnlineRequest();
        else if (Online.RefreshState == RefreshIdle) Online.RefreshState = RefreshRequested;
    }
    PrintAt(X + Wp / 2, 120, busy ? "Cancel" : "Refresh Scores", 1, 0);
    SetInk(180, 180, 180);
    UseFont(1, 2);
    int y = 150;
    if (busy) {
        WaitingLine(X + 10, y + 20);
        UseFont(1, 2);
        SetInk(180, 180, 180);
        y += 20;
    } else if (!Online.RefreshError.empty()) {
        // Said first, in red, where the message of the day starts.
        SetInk(255, 80, 80);
        PrintAt(X + 10, y + 20, Online.RefreshError);
        SetInk(180, 180, 180);
        y += 20;
    }
    for (int i = 1; i <= Online.OnlineCount && i <= 19; ++i)
        if (!Online.OnlineLines[size_t(i)].empty()) PrintAt(X + 10, y + 20 * i, Online.OnlineLines[size_t(i)]);
}

void OnlineTab(int X, int Wp) {
    // The first time the tab shows, a remembered account logs in by itself.
    if (Online.AutoLoginTried == 0) {
        Online.AutoLoginTried = 1;
        if (Online.LoggedIn == 0) PerformAutoLogin();
    }
    if (Online.LoggedIn != 0) LoggedInView(X, Wp);
    else if (OnlineBusy() && Online.OnlinePending.automatic != 0) AutoLoginView(X);
    else LoginForm(X);
    RefreshStep();
}
