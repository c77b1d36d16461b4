// Controls: key names, binding activity for keys and a fake joystick's
// axes, hat and buttons, the input scan's order, and typing.
#include <gtest/gtest.h>

#include <cmath>

#include "core/settings.h"
#include "input/controls.h"
#include "tests/harness.h"

namespace {

// A virtual machine with the given pads surveyed and no key held.
struct Pads {
    // Declared first, so the fake joysticks are installed before the constructor body surveys
    // them.
    VirtualMachine vm;
    explicit Pads(std::vector<plat::FakeJoystick> pads) {
        // Releases any key left held, so only the pads' inputs can be active.
        plat::FlushInput();
        vm.joysticks.pads = std::move(pads);
        // The survey records the pads as they rest: later readings are judged against the axis
        // centres and hat positions seen here.
        SurveyJoysticks();
    }
    // Pads are numbered from 1, as bindings address them; pad(1) is element 0.
    plat::FakeJoystick& pad(int j) { return vm.joysticks.pads[size_t(j - 1)]; }
};

}  // namespace

// Keyboard codes and the codes from 300 up share one naming function, and different codes can
// share a name: 48 and 96 both give "0".
TEST(KeyName, NamesKeysAndJoystickInputs) {
    const std::pair<int, const char*> cases[] = {
        {0, "None"},       {1, "Left Mousebutton"}, {8, "Backspace"},  {13, "Return"},
        {32, "Space"},     {33, "Page Up"},         {37, "Left"},      {48, "0"},
        {57, "9"},         {65, "A"},               {90, "Z"},         {91, "Sys Left"},
        {96, "0"},         {105, "9"},              {106, "*"},        {111, "/"},
        {112, "F1"},       {123, "F12"},            {160, "LShift"},   {165, "RAlt"},
        {174, "Volume Down"}, {186, ";"},           {189, "-"},        {192, "'"},
        {220, "\\"},       {222, "#"},              {223, "`"},        {226, "\\"},
        {300, "Y-"},       {301, "Y+"},             {303, "X+"},       {305, "Z+"},
        {306, "U-"},       {309, "V+"},             {310, "R-"},       {311, "R+"},
        {320, "Up"},       {323, "Left"},           {325, "Right"},    {328, "Down"},
        {330, "0"},        {348, "18"},             {349, "19"},       {480, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyName(c.first), c.second) << c.first;
}

// Only held keys from 10 to 254 count. 8 and 9 are held but too low, 88 is in range but not held,
// and 255 and up, 0 and negatives never count.
TEST(Bindings, KeysAreActiveFrom10To254Only) {
    VirtualMachine vm;
    plat::FlushInput();
    for (int key : {8, 9, 10, 90, 254}) plat::Input().Press(key);
    const std::pair<int, int> cases[] = {{8, 0}, {9, 0}, {10, 1}, {90, 1}, {254, 1},
                                         {88, 0}, {255, 0}, {299, 0}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) EXPECT_EQ(BindingActive(c.first), c.second) << c.first;
}

TEST(Bindings, ControlValueReadsThePlayersSlot) {
    VirtualMachine vm;
    plat::FlushInput();
    DefaultBindings();
    Config.Bindings[20 + 3] = 65;  // player 2, left: A
    plat::Input().Press(65);
    // The held A drives only player 2. Player 1 turns active once the left arrow is held, under
    // the default bindings.
    EXPECT_EQ(ControlValue(ControlLeft, 2), 1);
    EXPECT_EQ(ControlValue(ControlLeft, 1), 0);
    plat::Input().Press(KeyArrowLeft);
    EXPECT_EQ(ControlValue(ControlLeft, 1), 1);
    EXPECT_EQ(ControlValue(ControlLeft, 9), 0) << "a player beyond the table is never active";
}

TEST(Bindings, AxesUseTheDeadZoneAroundTheSurveyedCentre) {
    plat::FakeJoystick pad;
    pad.axes[0] = 0.5f;  // X rests off centre
    Pads p({pad});
    struct Case { int axis; float reading; int binding; int active; };
    const Case cases[] = {
        {1, 0.f - 0.31f, 300, 1}, {1, 0.f - 0.3f, 300, 0}, {1, NAN, 300, 1},
        {1, 0.31f, 301, 1},       {1, 0.3f, 301, 0},       {1, NAN, 301, 0},
        {0, 0.5f, 302, 0},        {0, 0.5f, 303, 0},       {0, 0.1f, 302, 1},
        {0, 0.85f, 303, 1},       {0, 0.f, 303, 0},
    };
    for (const Case& c : cases) {
        // Both axes return to rest each round, so one case's reading cannot carry into the next.
        p.pad(1).axes[0] = 0.5f;
        p.pad(1).axes[1] = 0.f;
        p.pad(1).axes[c.axis] = c.reading;
        EXPECT_EQ(BindingActive(c.binding), c.active) << c.binding << " at " << c.reading;
    }
}

TEST(Bindings, EachAxisPairReadsItsOwnAxis) {
    Pads p({plat::FakeJoystick()});
    // Platform axes 0 X, 1 Y, 2 Z, 3 R, 4 U, 5 V; binding pairs Y, X, Z, U, V, R.
    const int pairAxis[6] = {1, 0, 2, 4, 5, 3};
    for (int pair = 0; pair < 6; ++pair) {
        for (float& a : p.pad(1).axes) a = 0;
        // At -0.9 only the pair's minus binding, 300 + 2 * pair, may fire; all twelve axis
        // bindings are checked each round.
        p.pad(1).axes[pairAxis[pair]] = -0.9f;
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(BindingActive(300 + k), k == pair * 2 ? 1 : 0) << "pair " << pair << " k " << k;
    }
}

// The hat reads as a fraction of a turn from up, and -1 is centred. Up is 320, right 325, down 328
// and left 323. An eighth between two of these (0.125 or 0.375) lights both neighbours.
TEST(Bindings, HatDirectionsOverlapOnDiagonals) {
    Pads p({plat::FakeJoystick()});
    struct Case { float hat; int up, right, down, left; };
    const Case cases[] = {
        {-1, 0, 0, 0, 0},    {0, 1, 0, 0, 0},     {0.125f, 1, 1, 0, 0}, {0.25f, 0, 1, 0, 0},
        {0.375f, 0, 1, 1, 0}, {0.5f, 0, 0, 1, 0}, {0.625f, 0, 0, 1, 1}, {0.75f, 0, 0, 0, 1},
        {0.875f, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        p.pad(1).hat = c.hat;
        EXPECT_EQ(BindingActive(320), c.up) << c.hat;
        EXPECT_EQ(BindingActive(325), c.right) << c.hat;
        EXPECT_EQ(BindingActive(328), c.down) << c.hat;
        EXPECT_EQ(BindingActive(323), c.left) << c.hat;
    }
}

// A hat off centre during the survey is marked unusable and then reports nothing, even at exact
// positions.
TEST(Bindings, HatNotCentredAtTheSurveyIsNeverActive) {
    plat::FakeJoystick pad;
    pad.hat = 0.5f;
    Pads p({pad});
    EXPECT_EQ(Joypads.HatUsable[1], 0);
    for (float h : {0.f, 0.25f, 0.5f, 0.75f}) {
        p.pad(1).hat = h;
        for (int v : {320, 323, 325, 328}) EXPECT_EQ(BindingActive(v), 0) << v << " at " << h;
    }
}

TEST(Bindings, ButtonsAndAbsentJoysticks) {
    plat::FakeJoystick pad;
    pad.buttons = 20;
    Pads p({pad});
    // The survey stores the button count as a mask: 20 buttons give (1 << 20) - 1.
    EXPECT_EQ(Joypads.JoyButtons[1], (1 << 20) - 1);
    p.pad(1).held = (1u << 0) | (1u << 18) | (1u << 19);
    // Held buttons 0, 18 and 19 fire 330, 348 and 349, so button n is 330 + n. Codes beyond the
    // only pad's buttons stay off.
    const std::pair<int, int> cases[] = {{330, 1}, {331, 0}, {348, 1}, {349, 1},
                                         {312, 0}, {340 + 50, 0}, {380, 0}, {430, 0}};
    for (const auto& c : cases) EXPECT_EQ(BindingActive(c.first), c.second) << c.first;
    // Clearing JoyPresent silences the pad even with a button still held.
    Joypads.JoyPresent[1] = 0;  // switched off on the settings page
    EXPECT_EQ(BindingActive(330), 0);
}

// ScanInput returns the first active input: the lowest held key, then each pad's axes, hat and
// buttons. It returns 0 when nothing is held or F11 or F12 is held. For 0x30 the lowest set bit is
// 4, giving 330 + 4 = 334. Pad 2's button 2 gives 382, and pad 2's bit 19 gives 0.
TEST(ScanInput, KeysFirstThenJoysticksInOrder) {
    plat::FakeJoystick big;
    big.buttons = 24;
    Pads p({plat::FakeJoystick(), big});
    struct Case {
        const char* what;
        std::vector<int> keys;
        float pad1Axes[6];  // X, Y, Z, R, U, V
        float pad1Hat;
        uint32_t pad1Held, pad2Held;
        int want;
    };
    const Case cases[] = {
        {"nothing", {}, {0, 0, 0, 0, 0, 0}, -1, 0, 0, 0},
        {"a key beats a joystick button", {90}, {0, 0, 0, 0, 0, 0}, -1, 1, 0, 90},
        {"lowest key first", {90, 65}, {0, 0, 0, 0, 0, 0}, -1, 0, 0, 65},
        {"F11 hides everything", {122, 90}, {0, 0, 0, 0, 0, 0}, -1, 1, 0, 0},
        {"F12 hides everything", {123}, {0, 0, 0, 0, 0, 0}, -1, 0, 0, 0},
        {"left shift, not the generic shift", {16, 160}, {0, 0, 0, 0, 0, 0}, -1, 0, 0, 160},
        {"Y before X", {}, {-0.9f, 0.9f, 0, 0, 0, 0}, -1, 0, 0, 301},
        {"axis before hat and buttons", {}, {0, 0, 0, -0.9f, 0, 0}, 0.f, 1, 0, 310},
        {"U before V before R", {}, {0, 0, 0, 0.9f, 0, 0.9f}, -1, 0, 0, 309},
        {"hat before buttons", {}, {0, 0, 0, 0, 0, 0}, 0.25f, 1, 0, 325},
        {"hat only at exact positions", {}, {0, 0, 0, 0, 0, 0}, 0.125f, 0, 0, 0},
        {"lowest button", {}, {0, 0, 0, 0, 0, 0}, -1, 0x30, 0, 334},
        {"second joystick", {}, {0, 0, 0, 0, 0, 0}, -1, 0, 1u << 2, 382},
        {"button 19 has no value", {}, {0, 0, 0, 0, 0, 0}, -1, 0, 1u << 19, 0},
    };
    for (const Case& c : cases) {
        // Every input is set afresh each round, so the cases do not depend on their order.
        plat::FlushInput();
        for (int k : c.keys) plat::Input().Press(k);
        for (int a = 0; a < 6; ++a) p.pad(1).axes[a] = c.pad1Axes[a];
        p.pad(1).hat = c.pad1Hat;
        p.pad(1).held = c.pad1Held;
        p.pad(2).held = c.pad2Held;
        EXPECT_EQ(ScanInput(), c.want) << c.what;
    }
}

TEST(ScanInput, MouseButtonsCountAsKeysOneToThree) {
    VirtualMachine vm;
    plat::FlushInput();
    plat::Input().PressMouse(2);
    // A mouse button scans as its own number, the same codes KeyName gives the mouse buttons.
    EXPECT_EQ(ScanInput(), 2);
}

TEST(TypeInto, OneCharacterThenBackspace) {
    VirtualMachine vm;
    struct Case { std::string text; int typed; bool backspace; std::string want; };
    // One typed character is appended, or Backspace removes the last character; with both, "ab"
    // stays "ab". Codes below 32 and above 0xFF are dropped, 32 is kept, and 0xE9 is appended as
    // one byte. Backspace on empty text leaves it empty.
    const Case cases[] = {
        {"", 'a', false, "a"},    {"ab", 0, true, "a"},   {"A", 0, true, ""},
        {"", 0, true, ""},        {"ab", 'c', true, "ab"}, {"x", 13, false, "x"},
        {"x", 31, false, "x"},    {"x", 32, false, "x "},  {"x", 0xE9, false, "x\xE9"},
        {"x", 0x263A, false, "x"},
    };
    for (const Case& c : cases) {
        plat::FlushInput();
        // A typed value of 0 stands for no character queued.
        if (c.typed) plat::Input().typed.push_back(c.typed);
        if (c.backspace) plat::Input().Press(KeyBackspace);
        EXPECT_EQ(TypeInto(c.text), c.want) << c.text << " + " << c.typed;
    }
}

TEST(TypeInto, TakesOneCharacterPerCall) {
    VirtualMachine vm;
    plat::FlushInput();
    plat::Input().typed = {'h', 'i'};
    // Each call takes only the next queued character, so a second call is needed for the 'i'.
    std::string text = TypeInto("");
    EXPECT_EQ(text, "h");
    EXPECT_EQ(TypeInto(text), "hi");
}
