// controls.h — redefinable controls over keyboard and joysticks.
//
// A binding value names a key (10..254, Windows virtual-key codes), a
// joystick axis direction, hat direction or button (300..499), or nothing.
// The joystick survey taken at start-up gives each joystick's buttons, the
// rest position of its axes and whether its hat can be trusted.
#pragma once

#include <string>

#include "core/settings.h"  // Bindings and the control slots (ControlUp, ControlButton1 ...)

extern int JoyCount;            // joysticks surveyed at start-up (at most 4)
extern int JoyPresent[5];       // ports 1..4: 1 = in use (the settings panel may switch it off)
extern int JoyButtons[5];       // ports 1..4: button bit mask (n buttons give 2^n - 1)
extern float JoyCentre[5][6];   // ports 1..4: rest reading of X, Y, Z, R, U, V
extern int HatUsable[5];        // ports 1..4: 1 when the hat read centred at the survey
extern std::string JoyNames[5]; // ports 1..4: the joystick's name

// No joysticks: every port above cleared (SurveyJoysticks fills them).
void ResetControlState();

// Dead zone of an axis around its surveyed centre.
constexpr float AxisDeadZone = 0.3f;

// Surveys the attached joysticks (start-up); ports beyond them are cleared.
void SurveyJoysticks();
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
