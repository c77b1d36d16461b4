// controls.h — redefinable controls over keyboard and joysticks.
//
// A binding value names a key (10..254, Windows virtual-key codes), a
// joystick axis direction, hat direction or button (300..499), or nothing.
#pragma once

#include <string>

extern int JoyCount;            // joysticks surveyed at start-up (at most 4)
extern int JoyPresent[5];       // ports 1..4: 1 = in use
extern int JoyButtons[5];       // ports 1..4: button bit mask
extern float JoyCentre[5][6];   // ports 1..4: rest reading of X, Y, Z, R, U, V
extern int HatUsable[5];        // ports 1..4: hat read centred at the survey
extern std::string JoyNames[5]; // ports 1..4

// Surveys the attached joysticks (start-up).
void SurveyJoysticks();
// 1 when control (0..19) of player (1..4) is active now.
int ControlValue(int control, int player);
// 1 when binding value v is active now.
int BindingActive(int v);
// Display name of a binding value.
std::string KeyName(int v);
// The binding value of the first input held now, or 0.
int ScanInput();
// The text after this frame's typing (one character, Backspace).
std::string TypeInto(const std::string& text);
