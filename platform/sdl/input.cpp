// input.cpp — window events into the input state, keys as Windows
// virtual-key codes (US layout), the pointer, and joysticks.
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/internal.h"

namespace plat {

static InputState State;
static InputSource* Source = nullptr;
static JoystickSource* Joysticks = nullptr;

// ------------------------------------------------------------------ keys

// Windows virtual-key code of an SDL scancode (0 when it has none), for a
// US keyboard; the UK keys (non-US hash and backslash) get their UK codes.
static int VirtualKey(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 112 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return 124 + (sc - SDL_SCANCODE_F13);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 97 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_KP_0: return 96;
        // editing and control keys
        case SDL_SCANCODE_BACKSPACE: return 8;
        case SDL_SCANCODE_KP_BACKSPACE: return 8;
        case SDL_SCANCODE_TAB: return 9;
        case SDL_SCANCODE_KP_TAB: return 9;
        case SDL_SCANCODE_CLEAR: return 12;
        case SDL_SCANCODE_KP_CLEAR: return 12;
        case SDL_SCANCODE_RETURN: return 13;
        case SDL_SCANCODE_RETURN2: return 13;
        case SDL_SCANCODE_KP_ENTER: return 13;
        case SDL_SCANCODE_PAUSE: return 19;
        case SDL_SCANCODE_CAPSLOCK: return 20;
        case SDL_SCANCODE_ESCAPE: return 27;
        case SDL_SCANCODE_SPACE: return 32;
        case SDL_SCANCODE_KP_SPACE: return 32;
        case SDL_SCANCODE_PAGEUP: return 33;
        case SDL_SCANCODE_PRIOR: return 33;
        case SDL_SCANCODE_PAGEDOWN: return 34;
        case SDL_SCANCODE_END: return 35;
        case SDL_SCANCODE_HOME: return 36;
        case SDL_SCANCODE_LEFT: return 37;
        case SDL_SCANCODE_UP: return 38;
        case SDL_SCANCODE_RIGHT: return 39;
        case SDL_SCANCODE_DOWN: return 40;
        case SDL_SCANCODE_SELECT: return 41;
        case SDL_SCANCODE_EXECUTE: return 43;
        case SDL_SCANCODE_PRINTSCREEN: return 44;
        case SDL_SCANCODE_SYSREQ: return 44;
        case SDL_SCANCODE_INSERT: return 45;
        case SDL_SCANCODE_DELETE: return 46;
        case SDL_SCANCODE_HELP: return 47;
        // system keys
        case SDL_SCANCODE_LGUI: return 91;
        case SDL_SCANCODE_RGUI: return 92;
        case SDL_SCANCODE_APPLICATION: return 93;
        case SDL_SCANCODE_MENU: return 93;
        case SDL_SCANCODE_SLEEP: return 95;
        // number pad
        case SDL_SCANCODE_KP_MULTIPLY: return 106;
        case SDL_SCANCODE_KP_PLUS: return 107;
        case SDL_SCANCODE_SEPARATOR: return 108;
        case SDL_SCANCODE_KP_COMMA: return 108;
        case SDL_SCANCODE_KP_MINUS: return 109;
        case SDL_SCANCODE_KP_PERIOD: return 110;
        case SDL_SCANCODE_KP_DECIMAL: return 110;
        case SDL_SCANCODE_KP_DIVIDE: return 111;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 144;
        case SDL_SCANCODE_SCROLLLOCK: return 145;
        case SDL_SCANCODE_KP_EQUALS: return 146;
        // modifiers, left and right
        case SDL_SCANCODE_LSHIFT: return 160;
        case SDL_SCANCODE_RSHIFT: return 161;
        case SDL_SCANCODE_LCTRL: return 162;
        case SDL_SCANCODE_RCTRL: return 163;
        case SDL_SCANCODE_LALT: return 164;
        case SDL_SCANCODE_RALT: return 165;
        case SDL_SCANCODE_MODE: return 165;
        // browser, volume, media and launch keys
        case SDL_SCANCODE_AC_BACK: return 166;
        case SDL_SCANCODE_AC_FORWARD: return 167;
        case SDL_SCANCODE_AC_REFRESH: return 168;
        case SDL_SCANCODE_AC_STOP: return 169;
        case SDL_SCANCODE_AC_SEARCH: return 170;
        case SDL_SCANCODE_AC_BOOKMARKS: return 171;
        case SDL_SCANCODE_AC_HOME: return 172;
        case SDL_SCANCODE_WWW: return 172;
        case SDL_SCANCODE_MUTE: return 173;
        case SDL_SCANCODE_AUDIOMUTE: return 173;
        case SDL_SCANCODE_VOLUMEDOWN: return 174;
        case SDL_SCANCODE_VOLUMEUP: return 175;
        case SDL_SCANCODE_AUDIONEXT: return 176;
        case SDL_SCANCODE_AUDIOPREV: return 177;
        case SDL_SCANCODE_AUDIOSTOP: return 178;
        case SDL_SCANCODE_AUDIOPLAY: return 179;
        case SDL_SCANCODE_MAIL: return 180;
        case SDL_SCANCODE_MEDIASELECT: return 181;
        case SDL_SCANCODE_COMPUTER: return 182;
        case SDL_SCANCODE_CALCULATOR: return 183;
        // punctuation
        case SDL_SCANCODE_SEMICOLON: return 186;
        case SDL_SCANCODE_EQUALS: return 187;
        case SDL_SCANCODE_COMMA: return 188;
        case SDL_SCANCODE_MINUS: return 189;
        case SDL_SCANCODE_PERIOD: return 190;
        case SDL_SCANCODE_SLASH: return 191;
        case SDL_SCANCODE_GRAVE: return 192;
        case SDL_SCANCODE_LEFTBRACKET: return 219;
        case SDL_SCANCODE_BACKSLASH: return 220;
        case SDL_SCANCODE_RIGHTBRACKET: return 221;
        case SDL_SCANCODE_APOSTROPHE: return 222;
        case SDL_SCANCODE_NONUSHASH: return 222;
        case SDL_SCANCODE_NONUSBACKSLASH: return 226;
        case SDL_SCANCODE_CRSEL: return 247;
        case SDL_SCANCODE_EXSEL: return 248;
        default: return 0;
    }
}

int VirtualKeyOfScancode(int scancode) {
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return 0;
    return VirtualKey(SDL_Scancode(scancode));
}

// Generic modifier codes follow their left and right keys.
static void UpdateModifiers() {
    State.keyHeld[16] = State.keyHeld[160] || State.keyHeld[161];
    State.keyHeld[17] = State.keyHeld[162] || State.keyHeld[163];
    State.keyHeld[18] = State.keyHeld[164] || State.keyHeld[165];
}

static void DecodeTyped(const char* utf8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        int code, extra;
        if (*p < 0x80) { code = *p; extra = 0; }
        else if ((*p & 0xE0) == 0xC0) { code = *p & 0x1F; extra = 1; }
        else if ((*p & 0xF0) == 0xE0) { code = *p & 0x0F; extra = 2; }
        else if ((*p & 0xF8) == 0xF0) { code = *p & 0x07; extra = 3; }
        else { ++p; continue; }
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) code = (code << 6) | (*p & 0x3F);
        State.typed.push_back(code);
    }
}

static void PointerFromWindow(int wx, int wy) {
    State.pointerX = float(wx) / Display.kx;
    State.pointerY = float(wy) / Display.ky;
}

static int MouseButton(Uint8 b) {
    if (b == SDL_BUTTON_LEFT) return 1;
    if (b == SDL_BUTTON_RIGHT) return 2;
    if (b == SDL_BUTTON_MIDDLE) return 3;
    return 0;
}

static void PollWindowEvents() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: State.closeRequested = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) State.closeRequested = true;
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat) State.Press(VirtualKey(e.key.keysym.scancode));
                if (e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE && e.key.repeat) ++State.keyHits[8];
                break;
            case SDL_KEYUP: State.Release(VirtualKey(e.key.keysym.scancode)); break;
            case SDL_TEXTINPUT: DecodeTyped(e.text.text); break;
            case SDL_MOUSEMOTION: PointerFromWindow(e.motion.x, e.motion.y); break;
            case SDL_MOUSEBUTTONDOWN: State.PressMouse(MouseButton(e.button.button)); break;
            case SDL_MOUSEBUTTONUP: State.ReleaseMouse(MouseButton(e.button.button)); break;
            default: break;
        }
    }
    UpdateModifiers();
}

void SetInputSource(InputSource* source) { Source = source; }

void PollInput() {
    if (Source) {
        // Scripted frames still drain the window's queue so it stays responsive.
        if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PumpEvents(), SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Source->Poll(State);
        UpdateModifiers();
    } else {
        PollWindowEvents();
    }
}

InputState& Input() { return State; }

bool KeyDown(int key) { return key > 0 && key < 256 && State.keyHeld[key]; }

int KeyHit(int key) {
    if (key <= 0 || key >= 256) return 0;
    const int n = State.keyHits[key];
    State.keyHits[key] = 0;
    return n;
}

int GetChar() {
    if (State.typed.empty()) return 0;
    const int c = State.typed.front();
    State.typed.erase(State.typed.begin());
    return c;
}

bool MouseDown(int button) { return button > 0 && button < 4 && State.mouseHeld[button]; }

int MouseHit(int button) {
    if (button <= 0 || button >= 4) return 0;
    const int n = State.mouseHits[button];
    State.mouseHits[button] = 0;
    return n;
}

float PointerX() { return State.pointerX; }
float PointerY() { return State.pointerY; }

void MovePointer(float x, float y) {
    State.pointerX = x;
    State.pointerY = y;
    if (Display.window && !Source) SDL_WarpMouseInWindow(Display.window, int(RealX(x)), int(RealY(y)));
}

void ShowPointer(bool show) {
    Display.pointerShown = show;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool CloseRequested() {
    const bool c = State.closeRequested;
    State.closeRequested = false;
    return c;
}

void FlushInput() {
    std::memset(State.keyHeld, 0, sizeof State.keyHeld);
    std::memset(State.keyHits, 0, sizeof State.keyHits);
    std::memset(State.mouseHeld, 0, sizeof State.mouseHeld);
    std::memset(State.mouseHits, 0, sizeof State.mouseHits);
    State.typed.clear();
    State.closeRequested = false;
}

// ------------------------------------------------------------------ joysticks

namespace {
struct SdlJoysticks : JoystickSource {
    std::vector<SDL_Joystick*> pads;
    SDL_Joystick* Pad(int p) { return p >= 0 && p < int(pads.size()) ? pads[size_t(p)] : nullptr; }
    int Count() override { return int(pads.size()); }
    std::string Name(int p) override {
        const char* n = Pad(p) ? SDL_JoystickName(Pad(p)) : nullptr;
        return n ? n : "";
    }
    int ButtonCount(int p) override { return Pad(p) ? SDL_JoystickNumButtons(Pad(p)) : 0; }
    bool Button(int p, int b) override {
        SDL_JoystickUpdate();
        return Pad(p) && b >= 0 && b < ButtonCount(p) && SDL_JoystickGetButton(Pad(p), b);
    }
    float Axis(int p, int a) override {
        SDL_JoystickUpdate();
        if (!Pad(p) || a < 0 || a >= SDL_JoystickNumAxes(Pad(p))) return 0;
        const float v = float(SDL_JoystickGetAxis(Pad(p), a)) / 32767.f;
        return v < -1 ? -1 : v;
    }
    float Hat(int p) override {
        SDL_JoystickUpdate();
        if (!Pad(p) || SDL_JoystickNumHats(Pad(p)) < 1) return -1;
        switch (SDL_JoystickGetHat(Pad(p), 0)) {
            case SDL_HAT_UP: return 0.f;
            case SDL_HAT_RIGHTUP: return 0.125f;
            case SDL_HAT_RIGHT: return 0.25f;
            case SDL_HAT_RIGHTDOWN: return 0.375f;
            case SDL_HAT_DOWN: return 0.5f;
            case SDL_HAT_LEFTDOWN: return 0.625f;
            case SDL_HAT_LEFT: return 0.75f;
            case SDL_HAT_LEFTUP: return 0.875f;
            default: return -1.f;
        }
    }
};
SdlJoysticks MachineJoysticks;
}  // namespace

void InitJoysticks() {
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n && MachineJoysticks.pads.size() < 4; ++i)
        if (SDL_Joystick* j = SDL_JoystickOpen(i)) MachineJoysticks.pads.push_back(j);
}

void CloseJoysticks() {
    for (SDL_Joystick* j : MachineJoysticks.pads) SDL_JoystickClose(j);
    MachineJoysticks.pads.clear();
}

void SetJoystickSource(JoystickSource* source) { Joysticks = source; }
static JoystickSource& Joy() { return Joysticks ? *Joysticks : MachineJoysticks; }
int JoyCount() { return Joy().Count(); }
std::string JoyName(int port) { return port >= 0 && port < JoyCount() ? Joy().Name(port) : ""; }
int JoyButtonCount(int port) { return port >= 0 && port < JoyCount() ? Joy().ButtonCount(port) : 0; }
bool JoyButton(int port, int button) { return port >= 0 && port < JoyCount() && Joy().Button(port, button); }
float JoyAxis(int port, int axis) { return port >= 0 && port < JoyCount() ? Joy().Axis(port, axis) : 0; }
float JoyHat(int port) { return port >= 0 && port < JoyCount() ? Joy().Hat(port) : -1; }

}  // namespace plat
