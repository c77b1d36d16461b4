// screenshot.h — F11: saving the picture as a PNG beside the game folder.
#pragma once

#include <string>

// Takes, saves and announces one screenshot (called by PresentFrame).
void TakeScreenshot();
// The text without the characters a file name must not hold (# ' , ` . \ / : | * ? ").
std::string SafeFileName(const std::string& text);
// The file name of a shot taken at a "%d %b %Y_%H:%M:%S" moment.
std::string ScreenshotName(const std::string& dateAndTime);
