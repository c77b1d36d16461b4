// controls.h — redefinable controls over keyboard and joysticks.
//
// A binding value names a key (10..254, Windows virtual-key codes), a
// joystick axis direction, hat direction or button (300..499), or nothing.
// The joystick survey taken at start-up gives each joystick's buttons, the
// rest position of its axes and whether its hat can be trusted; it is taken
// again for the pads plugged in or out while the program runs. A pad keeps
// its number (1..4) while it is away, and gets it back when it returns.
#pragma once

#include <cstdint>
#include <string>

#include "core/settings.h"  // Bindings and the control slots (ControlUp, ControlButton1 ...)

// The joysticks as numbered by the program (ports 1..4).
struct JoystickState {
    int JoyCount = 0;                         // highest joystick number holding a pad now (at most 4)
    int JoyPresent[5] = {};                   // 1 = in use (the settings panel may switch it off)
    int JoyAttached[5] = {};                  // 1 = a pad holds the number now
    int JoyPort[5] = {-1, -1, -1, -1, -1};    // the platform's port of its pad (-1 none)
    std::string JoyIdentity[5];               // the pad the number belongs to ("" never used)
    uint64_t JoySurveyChanges = 0;            // the platform's plug count at the last survey
    int JoyButtons[5] = {};                   // button bit mask (n buttons give 2^n - 1)
    float JoyCentre[5][6] = {};               // rest reading of X, Y, Z, R, U, V
    int HatUsable[5] = {};                    // 1 when the hat read centred at the survey
    std::string JoyNames[5];                  // the joystick's name
};
extern JoystickState Joypads;

// Dead zone of an axis around its surveyed centre.
constexpr float AxisDeadZone = 0.3f;

// Surveys the attached joysticks afresh (start-up): numbers from 1 in port order.
void SurveyJoysticks();
// Surveys again when a pad was plugged in or out since the last survey:
// pads that stayed keep everything, a returning pad gets its old number,
// a new one the lowest free number. Run every frame.
void RefreshJoysticks();
// 1 when control (0..19) of player (1..4) is active now, else 0.
int ControlValue(int control, int player);
// 1 when binding value v is active now, else 0.
int BindingActive(int v);
// Display name of a binding value ("None" for 0).
std::string KeyName(int v);
// The binding value of the first input held now (keys before joysticks), or 0.
int ScanInput();
// The text after this frame's typing: one typed character, then Backspace.
std::string TypeInto(const std::string& text);
