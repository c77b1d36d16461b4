// messages.cpp — message and floating-number lists.
#include "present/messages.h"

#include "core/program.h"

std::list<std::shared_ptr<ment>> MessageList;
std::list<std::shared_ptr<ore>> FloaterList;
double ScrollX = 0, ScrollY = 0;

void AddMessage(const std::string& text, int c) {
    auto m = std::make_shared<ment>();
    m->txt = text;
    m->c = c;
    MessageList.push_back(m);
}

void AddFloater(int n, double x, double y, int r, int g, int b) {
    GameScore += n;
    auto f = std::make_shared<ore>();
    f->n = n;
    f->x = x;
    f->y = y;
    f->t = 120;
    f->r = r;
    f->g = g;
    f->b = b;
    FloaterList.push_back(f);
}

void DrawFloaters() {}
void DrawMessages() {}
