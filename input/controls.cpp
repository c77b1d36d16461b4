// controls.cpp — bindings, control tests, key names, input scan, typing.
//
// Reads keys, mouse buttons, typed characters and joysticks only through the
// platform layer; the binding table itself lives in core/settings.
#include "input/controls.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/fields.h"
#include "core/log.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "present/messages.h"

JoystickState Joypads;

namespace {

// Platform axis (0 X, 1 Y, 2 Z, 3 R, 4 U, 5 V) behind each axis pair k / 2.
const int AxisOfPair[6] = {1, 0, 2, 4, 5, 3};

// Hat readings a binding answers to, and the exact reading the scan wants.
struct HatInput { int k; float exact; };
const HatInput HatInputs[4] = {{20, 0.f}, {25, 0.25f}, {28, 0.5f}, {23, 0.75f}};

// Joystick input k of port j (1..4) is held now.
bool JoyInputActive(int j, int k) {
    if (j < 1 || j > Joypads.JoyCount || j > 4 || !Joypads.JoyPresent[j] || !Joypads.JoyAttached[j]) return false;
    const int port = Joypads.JoyPort[j];
    if (k >= 0 && k <= 11) {
        const float c = Joypads.JoyCentre[j][AxisOfPair[k / 2]];
        const float a = plat::JoyAxis(port, AxisOfPair[k / 2]);
        if (k % 2 == 0) return !(a >= c - AxisDeadZone);  // below, or undefined
        return a > c + AxisDeadZone;
    }
    if (k == 20 || k == 23 || k == 25 || k == 28) {
        if (!Joypads.HatUsable[j]) return false;
        const float h = plat::JoyHat(port);
        switch (k) {
            case 20: return (h > 0.8f || h < 0.2f) && h >= 0.f;
            case 25: return h > 0.1f && h < 0.4f;
            case 28: return h > 0.3f && h < 0.7f;
            default: return h > 0.6f && h < 0.9f;
        }
    }
    if (k >= 30) return plat::JoyButton(port, k - 30);
    return false;
}

// Names of the keyboard values (Windows virtual-key codes); "" = unnamed.
std::string KeyboardName(int v) {
    switch (v) {
        case 1: return "Left Mousebutton";
        case 2: return "Right Mousebutton";
        case 3: return "Middle Mousebutton";
        case 8: return "Backspace";
        case 9: return "Tab";
        case 12: return "Clear";
        case 13: return "Return";
        case 19: return "Pause";
        case 20: return "CapsLock";
        case 27: return "Escape";
        case 32: return "Space";
        case 33: return "Page Up";
        case 34: return "Page Down";
        case 35: return "End";
        case 36: return "Home";
        case 37: return "Left";
        case 38: return "Up";
        case 39: return "Right";
        case 40: return "Down";
        case 41: return "Select";
        case 42: return "Print";
        case 43: return "Execute";
        case 44: return "Screen";
        case 45: return "Insert";
        case 46: return "Delete";
        case 47: return "Help";
        case 91: return "Sys Left";
        case 92: return "Sys Right";
        case 106: return "*";
        case 107: return "+";
        case 109: return "-";
        case 110: return ".";
        case 111: return "/";
        case 144: return "NumLock";
        case 145: return "ScrollLock";
        case 160: return "LShift";
        case 161: return "RShift";
        case 162: return "LControl";
        case 163: return "RControl";
        case 164: return "LAlt";
        case 165: return "RAlt";
        case 173: return "Mute";
        case 174: return "Volume Down";
        case 175: return "Volume Up";
        case 186: return ";";
        case 187: return "=";
        case 188: return ",";
        case 189: return "-";
        case 190: return ".";
        case 191: return "/";
        case 192: return "'";
        case 219: return "[";
        case 220: return "\\";
        case 221: return "]";
        case 222: return "#";
        case 223: return "`";
        case 226: return "\\";
        default: break;
    }
    if (v >= 48 && v <= 57) return std::string(1, char(v));                 // 0..9
    if (v >= 65 && v <= 90) return std::string(1, char(v));                 // A..Z
    if (v >= 96 && v <= 105) return std::string(1, char('0' + v - 96));     // number pad
    if (v >= 112 && v <= 123) return "F" + Str(v - 111);
    return "";
}

// Name of joystick input k (axis or hat direction, else the button number).
std::string JoyInputName(int k) {
    static const char* const Axis[12] = {"Y-", "Y+", "X-", "X+", "Z-", "Z+",
                                         "U-", "U+", "V-", "V+", "R-", "R+"};
    if (k >= 0 && k <= 11) return Axis[k];
    switch (k) {
        case 20: return "Up";
        case 23: return "Left";
        case 25: return "Right";
        case 28: return "Down";
        default: return Str(k - 30);
    }
}

// Generic Shift, Control and Alt: held together with their left or right
// key, which the scan should report instead (it has a name).
bool GenericModifier(int key) { return key >= 16 && key <= 18; }

}  // namespace

// The pad in a port takes number j: its buttons, rest position and hat.
static void TakePad(int j, int port) {
    const int n = std::min(std::max(plat::JoyButtonCount(port), 0), 31);
    Joypads.JoyPort[j] = port;
    Joypads.JoyIdentity[j] = plat::JoyIdentity(port);
    if (Joypads.JoyIdentity[j].empty()) Joypads.JoyIdentity[j] = "#" + plat::JoyName(port);
    Joypads.JoyAttached[j] = 1;
    Joypads.JoyPresent[j] = 1;
    Joypads.JoyButtons[j] = int((uint32_t(1) << n) - 1u);
    Joypads.JoyNames[j] = plat::JoyName(port);
    for (int a = 0; a < 6; ++a) Joypads.JoyCentre[j][a] = plat::JoyAxis(port, a);
    Joypads.HatUsable[j] = plat::JoyHat(port) == -1.f ? 1 : 0;
}

static std::string PortIdentity(int port) {
    const std::string id = plat::JoyIdentity(port);
    return id.empty() ? "#" + plat::JoyName(port) : id;
}

// Matches the platform's pads to the numbers 1..4 (see RefreshJoysticks).
static void Resurvey(bool quiet) {
    Joypads.JoySurveyChanges = plat::JoyChanges();
    const int ports = std::max(plat::JoyCount(), 0);
    std::vector<bool> claimed(size_t(ports), false);
    // Pads still in their port keep their number and all it holds.
    for (int j = 1; j <= 4; ++j) {
        if (!Joypads.JoyAttached[j]) continue;
        const int port = Joypads.JoyPort[j];
        if (port >= 0 && port < ports && !claimed[size_t(port)] && plat::JoyAttached(port) &&
            PortIdentity(port) == Joypads.JoyIdentity[j]) {
            claimed[size_t(port)] = true;
            continue;
        }
        Joypads.JoyAttached[j] = 0;
        Joypads.JoyPresent[j] = 0;
        Joypads.JoyPort[j] = -1;
        LogLine("Joystick " + Str(j) + " unplugged");
        if (!quiet) AddMessage("Joystick " + Str(j) + " unplugged", 1);
    }
    // A pad that comes back gets its old number; a new one the lowest
    // number never used, else the lowest one whose pad is away.
    for (int pass = 0; pass < 3; ++pass) {
        for (int port = 0; port < ports; ++port) {
            if (claimed[size_t(port)] || !plat::JoyAttached(port)) continue;
            const std::string id = PortIdentity(port);
            for (int j = 1; j <= 4; ++j) {
                if (Joypads.JoyAttached[j]) continue;
                const bool fits = pass == 0 ? Joypads.JoyIdentity[j] == id : pass == 1 ? Joypads.JoyIdentity[j].empty() : true;
                if (!fits) continue;
                TakePad(j, port);
                claimed[size_t(port)] = true;
                LogLine("Joystick " + Str(j) + " : " + Joypads.JoyNames[j]);
                if (!quiet) AddMessage("Joystick " + Str(j) + " : " + Joypads.JoyNames[j], 1);
                break;
            }
        }
    }
    Joypads.JoyCount = 0;
    for (int j = 1; j <= 4; ++j)
        if (Joypads.JoyAttached[j]) Joypads.JoyCount = j;
}

void SurveyJoysticks() {
    Joypads = {};
    Resurvey(true);
}

void RefreshJoysticks() {
    if (plat::JoyChanges() != Joypads.JoySurveyChanges) Resurvey(false);
}

int BindingActive(int v) {
    if (v >= 10 && v <= 254) return plat::KeyDown(v) ? 1 : 0;
    if (v < 300) return 0;
    return JoyInputActive(v / 50 - 5, v % 50) ? 1 : 0;
}

int ControlValue(int control, int player) {
    const int slot = (player - 1) * 20 + control;
    if (slot < 0 || slot > 100) return 0;
    return BindingActive(Config.Bindings[slot]);
}

std::string KeyName(int v) {
    if (v <= 0) return "None";
    const std::string key = KeyboardName(v);
    if (!key.empty()) return key;
    return JoyInputName(v % 50);
}

int ScanInput() {
    if (plat::KeyDown(KeyF11) || plat::KeyDown(KeyF12)) return 0;
    for (int key = 1; key <= 255; ++key) {
        if (GenericModifier(key)) continue;
        if (plat::KeyDown(key) || (key <= 3 && plat::MouseDown(key))) return key;
    }
    for (int j = 1; j <= Joypads.JoyCount && j <= 4; ++j) {
        if (!Joypads.JoyPresent[j] || !Joypads.JoyAttached[j]) continue;
        const int base = 50 * j + 250;
        for (int k = 0; k <= 11; ++k)
            if (JoyInputActive(j, k)) return base + k;
        if (Joypads.HatUsable[j]) {
            const float h = plat::JoyHat(Joypads.JoyPort[j]);
            for (const HatInput& in : HatInputs)
                if (h == in.exact) return base + in.k;
        }
        // Buttons from 19 on have no binding value, so the walk stops there.
        const int last = std::min(Joypads.JoyButtons[j], 19);
        for (int b = 0; b < last; ++b)
            if (plat::JoyButton(Joypads.JoyPort[j], b)) return base + 30 + b;
    }
    return 0;
}

std::string TypeInto(const std::string& text) {
    std::string out = text;
    const int c = plat::GetChar();
    // Text is 8-bit: codes above 255 cannot be stored and are dropped.
    if (c > 31 && c <= 255) out += char(c);
    if (plat::KeyHit(KeyBackspace) > 0) {
        if (!out.empty()) out.pop_back();
    }
    return out;
}
