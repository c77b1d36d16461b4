// messages.h — on-screen notices and floating score numbers.
#pragma once

#include <list>
#include <memory>
#include <string>

// One message.
struct ment {
    int tick = 0;       // frames since it was added
    std::string txt;    // one line of text
    int c = 0;          // caller's code (always 1)
};
// One floating number.
struct ore {
    int n = 0;          // number shown
    double x = 0, y = 0;  // centre of the text
    int t = 0;          // frames left to live (starts at 120)
    int r = 0, g = 0, b = 0;  // colour
};

// The notices and floating numbers on screen.
struct MessageState {
    std::list<std::shared_ptr<ment>> MessageList;  // in the order added
    std::list<std::shared_ptr<ore>> FloaterList;   // in the order added
    double ScrollX = 0, ScrollY = 0;               // scroll offset of floating numbers (0 here)
};
extern MessageState Messages;

void AddMessage(const std::string& text, int c);
// A floating number that rises from (x, y). It only shows the number: the
// score is the game's own, made by its rules alone, so that a recorded
// game re-plays to the same score.
void AddFloater(int n, double x, double y, int r, int g, int b);
// Draws and ages the floating numbers.
void DrawFloaters();
// Draws and ages the messages, stacked upwards from the bottom-left.
void DrawMessages();
