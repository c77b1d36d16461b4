// input.cpp — window events into the input state, keys as Windows
// virtual-key codes (US layout), the pointer, and joysticks.
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/internal.h"

namespace plat {

// The one input state, filled either by window events or by the scripted source, and handed out by
// Input().
static InputState State;
// When set, the source replaces the window's keys, text and pointer.
static InputSource* Source = nullptr;
// When set, this replaces the machine's own pads for every Joy call.
static JoystickSource* Joysticks = nullptr;

// ------------------------------------------------------------------ keys

// Windows virtual-key code of an SDL scancode (0 when it has none), for a
// US keyboard; the UK keys (non-US hash and backslash) get their UK codes.
static int VirtualKey(SDL_Scancode sc) {
    // These ranges rely on SDL numbering the keys consecutively: SDL_SCANCODE_C is A plus 2,
    // giving 'C' (67), and F5 is 112 + 4 = 116. SDL places 0 after 9, on the top row and on the
    // keypad, so each 0 is handled separately below.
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
    // The range check keeps values that are not scancodes away from the cast; SDL_SCANCODE_UNKNOWN
    // gives 0.
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return 0;
    return VirtualKey(SDL_Scancode(scancode));
}

// Generic modifier codes follow their left and right keys.
static void UpdateModifiers() {
    // Codes 16, 17 and 18 are the generic shift, control and alt codes. VirtualKey only produces
    // the left and right codes, so the generic ones are derived after every poll.
    State.keyHeld[16] = State.keyHeld[160] || State.keyHeld[161];
    State.keyHeld[17] = State.keyHeld[162] || State.keyHeld[163];
    State.keyHeld[18] = State.keyHeld[164] || State.keyHeld[165];
}

// Turns UTF-8 text into code points. The lead byte gives the first bits and the count of
// continuation bytes, and each continuation byte shifts in 6 more bits; for example C3 A9 gives
// (0x03 << 6) | 0x29 = 0xE9. A lead byte that is not recognised is skipped.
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
        // The loop stops at the first byte that is not a continuation byte, the terminating nul
        // included, so it never reads past the string's end; that byte starts the next character.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) code = (code << 6) | (*p & 0x3F);
        State.typed.push_back(code);
    }
}

static void PointerFromWindow(int wx, int wy) {
    int ww = 0, wh = 0;
    // Without a window, a size of 0 by 0 is passed on. Event coordinates are in window points, and
    // WindowToVirtual gets the window size, the drawing area and the virtual size to convert them.
    if (Display.window) SDL_GetWindowSize(Display.window, &ww, &wh);
    WindowToVirtual(float(wx), float(wy), ww, wh, Display.winW, Display.winH, Display.virtW, Display.virtH,
                    State.pointerX, State.pointerY);
}

static int MouseButton(Uint8 b) {
    if (b == SDL_BUTTON_LEFT) return 1;
    if (b == SDL_BUTTON_RIGHT) return 2;
    if (b == SDL_BUTTON_MIDDLE) return 3;
    // Buttons other than left, right and middle are passed on as 0.
    return 0;
}

static void JoystickAdded(int device);
static void JoystickRemoved(SDL_JoystickID id);

static void WindowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE: State.closeRequested = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Losing focus sets both flags, while minimising or hiding sets focusLost and hidden
            // but not background.
            State.focusLost = true;
            State.background = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: State.background = false; break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            State.focusLost = true;
            State.hidden = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_EXPOSED:
            State.hidden = false;
            // Being shown again or maximised may change the drawing area, so the picture is fitted
            // to it again.
            DisplayResized();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: DisplayResized(); break;
        default: break;
    }
}

static void PollWindowEvents() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: State.closeRequested = true; break;
            case SDL_WINDOWEVENT: WindowEvent(e.window); break;
            case SDL_JOYDEVICEADDED: JoystickAdded(e.jdevice.which); break;
            case SDL_JOYDEVICEREMOVED: JoystickRemoved(e.jdevice.which); break;
            case SDL_KEYDOWN:
                // Auto-repeat does not press again, so a held key counts one press; each repeat of
                // a held backspace adds one more hit to keyHits[8].
                if (!e.key.repeat) State.Press(VirtualKey(e.key.keysym.scancode));
                if (e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE && e.key.repeat) ++State.keyHits[8];
                break;
            // Keys with no code are released as code 0, just as they are pressed as code 0.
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
    // This runs before any new events or scripted input are taken in.
    State.LetGoRead();
    if (Source) {
        // Scripted frames still drain the window's queue so it stays
        // responsive (and follow its size and its pads).
        if (SDL_WasInit(SDL_INIT_EVENTS)) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) DisplayResized();
                else if (e.type == SDL_JOYDEVICEADDED) JoystickAdded(e.jdevice.which);
                else if (e.type == SDL_JOYDEVICEREMOVED) JoystickRemoved(e.jdevice.which);
            }
        }
        Source->Poll(State);
        // The generic modifier codes are derived here as well, so a source only needs to set the
        // left and right codes.
        UpdateModifiers();
    } else {
        PollWindowEvents();
    }
}

InputState& Input() { return State; }

void MovePointer(float x, float y) {
    State.pointerX = x;
    State.pointerY = y;
    // The stored pointer always changes, but the real cursor only moves when there is a window, no
    // scripted source and a known drawing area.
    if (Display.window && !Source && Display.winW > 0 && Display.winH > 0) {
        // Virtual -> picture pixels -> drawing-area pixels -> window points.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(Display.window, &ww, &wh);
        const float px = float(Display.picX) + RealX(x), py = float(Display.picY) + RealY(y);
        // The drawing area is measured in pixels and the window in points. For example, with winW
        // 1600 and a window 800 points wide, a picture x of 400 moves the cursor to 200.
        SDL_WarpMouseInWindow(Display.window, int(px * float(ww) / float(Display.winW)),
                              int(py * float(wh) / float(Display.winH)));
    }
}

void ShowPointer(bool show) {
    Display.pointerShown = show;
    // The wish is recorded even before video starts, but SDL's cursor is only changed once video
    // is running.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// ------------------------------------------------------------------ joysticks

namespace {
// The machine's pads in ports that keep them while plugged in; SDL names a
// pad from its game-controller database where it knows it.
struct SdlPad {
    // A null joystick marks an empty port; identity is the GUID text, a '/', then the serial
    // number, which may be empty.
    SDL_Joystick* joystick = nullptr;
    std::string name, identity;
};
struct SdlJoysticks : JoystickSource {
    std::vector<SdlPad> pads;
    // Goes up by one on each add or remove, so callers can compare it with an earlier value to
    // notice changes.
    uint64_t changes = 0;
    // Out-of-range or empty ports give null, and every query below checks through this, so an
    // empty port reads as a default value.
    SDL_Joystick* Pad(int p) { return p >= 0 && p < int(pads.size()) ? pads[size_t(p)].joystick : nullptr; }
    int Count() override { return int(pads.size()); }
    bool Attached(int p) override { return Pad(p) != nullptr; }
    std::string Identity(int p) override { return Pad(p) ? pads[size_t(p)].identity : ""; }
    uint64_t Changes() override { return changes; }
    std::string Name(int p) override { return Pad(p) ? pads[size_t(p)].name : ""; }
    int ButtonCount(int p) override { return Pad(p) ? SDL_JoystickNumButtons(Pad(p)) : 0; }
    bool Button(int p, int b) override {
        // Refreshes SDL's pad state on each read, so a value is current even between event polls.
        SDL_JoystickUpdate();
        return Pad(p) && b >= 0 && b < ButtonCount(p) && SDL_JoystickGetButton(Pad(p), b);
    }
    float Axis(int p, int a) override {
        SDL_JoystickUpdate();
        if (!Pad(p) || a < 0 || a >= SDL_JoystickNumAxes(Pad(p))) return 0;
        const float v = float(SDL_JoystickGetAxis(Pad(p), a)) / 32767.f;
        // Raw axes run from -32768 to 32767, so the lowest value divides to about -1.00003 and is
        // clamped to -1.
        return v < -1 ? -1 : v;
    }
    float Hat(int p) override {
        SDL_JoystickUpdate();
        // The first hat is given as a fraction of a turn clockwise from up (right is 0.25); a
        // centred hat or a pad without one gives -1.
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
const size_t MaxPorts = 8;
}  // namespace

// Opens the pad at SDL's device index into the first empty port.
static void JoystickAdded(int device) {
    // A pad can be announced twice, by InitJoysticks and by an added event, so the instance ID
    // check below skips a pad that is already open.
    SDL_Joystick* j = SDL_JoystickOpen(device);
    if (!j) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    for (const SdlPad& p : MachineJoysticks.pads)
        if (p.joystick && SDL_JoystickInstanceID(p.joystick) == id) {
            SDL_JoystickClose(j);  // already open: give back the extra reference
            return;
        }
    SdlPad pad;
    pad.joystick = j;
    // The name comes from the game-controller database when SDL knows the pad, otherwise from the
    // joystick itself, otherwise it is "".
    const char* known = SDL_IsGameController(device) ? SDL_GameControllerNameForIndex(device) : nullptr;
    const char* plain = SDL_JoystickName(j);
    pad.name = known ? known : plain ? plain : "";
    char guid[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(j), guid, sizeof guid);
    const char* serial = SDL_JoystickGetSerial(j);
    pad.identity = std::string(guid) + "/" + (serial ? serial : "");
    size_t port = 0;
    while (port < MachineJoysticks.pads.size() && MachineJoysticks.pads[port].joystick) ++port;
    if (port == MachineJoysticks.pads.size()) {
        if (port >= MaxPorts) {
            SDL_JoystickClose(j);
            return;
        }
        MachineJoysticks.pads.emplace_back();
    }
    MachineJoysticks.pads[port] = pad;
    ++MachineJoysticks.changes;
}

static void JoystickRemoved(SDL_JoystickID id) {
    // A removed pad leaves its port empty rather than erased, so pads in later ports keep their
    // numbers.
    for (SdlPad& p : MachineJoysticks.pads)
        if (p.joystick && SDL_JoystickInstanceID(p.joystick) == id) {
            SDL_JoystickClose(p.joystick);
            p = SdlPad();
            ++MachineJoysticks.changes;
        }
    while (!MachineJoysticks.pads.empty() && !MachineJoysticks.pads.back().joystick) MachineJoysticks.pads.pop_back();
}

void InitJoysticks() {
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) JoystickAdded(i);
}

// Closing does not bump the change counter.
void CloseJoysticks() {
    for (SdlPad& p : MachineJoysticks.pads)
        if (p.joystick) SDL_JoystickClose(p.joystick);
    MachineJoysticks.pads.clear();
}

void SetJoystickSource(JoystickSource* source) { Joysticks = source; }
// The override, when set, is used in place of the machine's pads.
static JoystickSource& Joy() { return Joysticks ? *Joysticks : MachineJoysticks; }
int JoyCount() { return Joy().Count(); }
// Every wrapper checks the port against JoyCount before asking the source, so a source only sees
// ports in range; outside it they give "", 0, false, or -1 for the hat.
bool JoyAttached(int port) { return port >= 0 && port < JoyCount() && Joy().Attached(port); }
std::string JoyIdentity(int port) { return JoyAttached(port) ? Joy().Identity(port) : ""; }
uint64_t JoyChanges() { return Joy().Changes(); }
std::string JoyName(int port) { return port >= 0 && port < JoyCount() ? Joy().Name(port) : ""; }
int JoyButtonCount(int port) { return port >= 0 && port < JoyCount() ? Joy().ButtonCount(port) : 0; }
bool JoyButton(int port, int button) { return port >= 0 && port < JoyCount() && Joy().Button(port, button); }
float JoyAxis(int port, int axis) { return port >= 0 && port < JoyCount() ? Joy().Axis(port, axis) : 0; }
float JoyHat(int port) { return port >= 0 && port < JoyCount() ? Joy().Hat(port) : -1; }

}  // namespace plat
