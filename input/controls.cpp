// controls.cpp — bindings, control tests, key names, input scan, typing.
#include "input/controls.h"

int JoyCount = 0;
int JoyPresent[5];
int JoyButtons[5];
float JoyCentre[5][6];
int HatUsable[5];
std::string JoyNames[5];

void SurveyJoysticks() {}
int ControlValue(int, int) { return 0; }
int BindingActive(int) { return 0; }
std::string KeyName(int) { return ""; }
int ScanInput() { return 0; }
std::string TypeInto(const std::string& text) { return text; }
