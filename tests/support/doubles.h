// doubles.h — stand-ins for the machine that tests and benchmarks install:
// a virtual clock, scripted input and fake joysticks. Only the test and
// benchmark programs link them; the game never does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

// A clock for tests: sleeping advances it at once.
struct VirtualClock : Clock {
    uint32_t now = 1000;
    uint64_t sleeps = 0;
    uint32_t Millis() override { return now; }
    void Sleep(int ms) override { ++sleeps; if (ms > 0) now += uint32_t(ms); }
};

// Scripted input for tests: events fire at a frame (the PresentCount when
// the poll happens), or by a callback that sees every poll.
struct ScriptedInput : InputSource {
    enum class Kind { KeyUp, KeyDown, Char, MouseUp, MouseDown, Close, FocusLost, Minimised, Restored, FocusBack };
    struct Event { uint64_t frame; Kind kind; int code; };
    std::vector<Event> events;
    std::function<void(uint64_t frame, InputState&)> onPoll;
    size_t next = 0;
    void KeyDown(uint64_t frame, int key) { events.push_back({frame, Kind::KeyDown, key}); }
    void KeyUp(uint64_t frame, int key) { events.push_back({frame, Kind::KeyUp, key}); }
    void Tap(uint64_t frame, int key) { KeyDown(frame, key); KeyUp(frame + 1, key); }
    void Type(uint64_t frame, int ch) { events.push_back({frame, Kind::Char, ch}); }
    void MouseDown(uint64_t frame, int b) { events.push_back({frame, Kind::MouseDown, b}); }
    void MouseUp(uint64_t frame, int b) { events.push_back({frame, Kind::MouseUp, b}); }
    void Close(uint64_t frame) { events.push_back({frame, Kind::Close, 0}); }
    void LoseFocus(uint64_t frame) { events.push_back({frame, Kind::FocusLost, 0}); }
    void Minimise(uint64_t frame) { events.push_back({frame, Kind::Minimised, 0}); }
    void Restore(uint64_t frame) { events.push_back({frame, Kind::Restored, 0}); }
    void GainFocus(uint64_t frame) { events.push_back({frame, Kind::FocusBack, 0}); }
    void Poll(InputState& state) override;
};

// A display refusal for tests: refuses what the rule answers true for.
struct RefusingDisplay : DisplayRefusal {
    std::function<bool(int width, int height, int depth, int renderer)> rule;
    bool Refuse(int width, int height, int depth, int renderer) override {
        return rule && rule(width, height, depth, renderer);
    }
};

// Joysticks for tests: each pad's name, identity, buttons, held mask, axes
// and hat. Plug and Unplug change the pads as a hot-plug would (an unplugged
// pad leaves its port empty).
struct FakeJoystick {
    std::string name = "Test Pad";
    std::string identity = "pad";
    bool attached = true;
    int buttons = 8;
    uint32_t held = 0;
    float axes[6] = {0, 0, 0, 0, 0, 0};
    float hat = -1;
};
struct FakeJoysticks : JoystickSource {
    std::vector<FakeJoystick> pads;
    uint64_t changes = 0;
    // Puts the pad into the first empty port; returns the port.
    int Plug(const FakeJoystick& pad) {
        ++changes;
        for (size_t p = 0; p < pads.size(); ++p)
            if (!pads[p].attached) { pads[p] = pad; pads[p].attached = true; return int(p); }
        pads.push_back(pad);
        pads.back().attached = true;
        return int(pads.size()) - 1;
    }
    void Unplug(int port) { pads[size_t(port)].attached = false; ++changes; }
    int Count() override { return int(pads.size()); }
    bool Attached(int p) override { return pads[p].attached; }
    std::string Identity(int p) override { return pads[p].identity; }
    uint64_t Changes() override { return changes; }
    std::string Name(int p) override { return pads[p].name; }
    int ButtonCount(int p) override { return pads[p].buttons; }
    bool Button(int p, int b) override { return b >= 0 && b < pads[p].buttons && b < 32 && (pads[p].held >> b & 1); }
    float Axis(int p, int a) override { return a >= 0 && a < 6 ? pads[p].axes[a] : 0; }
    float Hat(int p) override { return pads[p].hat; }
};

}  // namespace plat
