// messages.cpp — on-screen notices and floating score numbers.
//
// Messages stack up from the bottom-left corner for 180 frames, flashing
// black on yellow for their first 59; floating numbers rise and fade over 120
// frames. PresentFrame draws and ages both lists once per frame.
#include "present/messages.h"

#include "core/assets.h"
#include "core/display.h"
#include "core/fields.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/frame.h"

MessageState Messages;

const int MessageFrames = 180;  // a message lives three seconds
const int MessageFlash = 60;    // shown black on yellow while tick is below this
const int FloaterFrames = 120;  // a floating number lives two seconds

void AddMessage(const std::string& text, int c) {
    auto m = std::make_shared<ment>();
    m->txt = text;
    m->c = c;
    Messages.MessageList.push_back(m);
}

void AddFloater(int n, double x, double y, int r, int g, int b) {
    auto f = std::make_shared<ore>();
    f->n = n;
    f->x = x;
    f->y = y;
    f->t = FloaterFrames;
    f->r = r;
    f->g = g;
    f->b = b;
    Messages.FloaterList.push_back(f);
}

void DrawFloaters() {
    UseFontHandle(Assets.ExtraFonts[3]);
    ResetDrawState();
    for (auto it = Messages.FloaterList.begin(); it != Messages.FloaterList.end();) {
        const std::shared_ptr<ore> f = *it;  // held while drawn, even if removed
        f->t -= 1;
        f->y -= 0.25;
        SetInk(f->r, f->g, f->b, double(f->t) / FloaterFrames);
        PrintAt(int(f->x - Messages.ScrollX), int(f->y - Messages.ScrollY), Str(f->n), 1, 1);
        if (f->t <= 0) it = Messages.FloaterList.erase(it);
        else ++it;
    }
}

void DrawMessages() {
    ResetDrawState();
    UseFontHandle(Assets.ExtraFonts[3]);
    int y = Screen.VirtualHeight - 16;
    for (auto it = Messages.MessageList.begin(); it != Messages.MessageList.end();) {
        const std::shared_ptr<ment> m = *it;
        m->tick += 1;
        const bool fresh = m->tick < MessageFlash;
        if (fresh) SetInk(255, 255, 0, 0.7);
        else SetInk(0, 0, 0, 0.7);
        plat::DrawRect(0.f, float(y), float(plat::TextWidth(m->txt)), float(plat::TextHeight(m->txt)));
        if (fresh) SetInk(0, 0, 0, 1);
        else SetInk(255, 255, 255, 1);
        PrintAt(0, y, m->txt, 0, 0);
        y -= 14;
        if (m->tick >= MessageFrames) it = Messages.MessageList.erase(it);
        else ++it;
    }
}

