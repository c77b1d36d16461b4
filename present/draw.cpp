// draw.cpp — drawing vocabulary, sprite budgets and pointer state.
#include "present/draw.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "core/assets.h"
#include "core/settings.h"
#include "platform/platform.h"

int DrawCount[20];
int DrawLimit[20];
int PointerX = 0, PointerY = 0;
int PrevPointerX = 0, PrevPointerY = 0;
int ClickLeft = 0, ClickRight = 0;
int FrameParity = 0;

void DefaultDrawState() {
    std::fill(std::begin(DrawCount), std::end(DrawCount), 0);
    std::fill(std::begin(DrawLimit), std::end(DrawLimit), 0);
    DrawLimit[1] = 50000;
    DrawLimit[2] = 50000;
    PointerX = PointerY = PrevPointerX = PrevPointerY = 0;
    ClickLeft = ClickRight = 0;
    FrameParity = 0;
}

uint32_t Millis() { return plat::Millis(); }

void BeginFrame(int clear) {
    if (clear == 1) plat::Cls();
    for (int i = 1; i <= 10; ++i) DrawCount[i] = 0;
}
