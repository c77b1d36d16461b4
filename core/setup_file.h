// setup_file.h — reading and writing Setup.ini.
//
// The reader is forgiving: unknown keys, sections, comments and junk are
// ignored, and every number is held to its range (settings.h), so a file
// edited by hand cannot push a value the program cannot use. The writer lays the file out the same way every time and
// replaces it atomically, so a crash mid-write never leaves a torn file.
#pragma once

#include <string>
#include <vector>

// Splits file bytes into lines: LF ends a line, CRs are dropped, a NUL ends
// the line's text (the rest of that line is skipped).
std::vector<std::string> SplitLines(const std::string& bytes);
// Applies Setup.ini text to Settings, Bindings and DriverGiven (logs as it goes).
void ApplySetupText(const std::string& bytes);
// Reads Setup.ini from the current folder.
void ReadSetup();
// The whole file as WriteSetup writes it.
std::string SetupText();
// Replaces Setup.ini in the parent of the current folder (GameFolder).
// False (and a log line) when the file could not be written.
bool WriteSetup();
