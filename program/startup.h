// startup.h — program entry and the start-up sequence.
//
// Start-up runs once: program-wide state and defaults, the scramble key,
// the debug log, Setup.ini, the audio driver, then ApplyGraphics (display,
// assets, engine test, scores), a loading frame held for 2.5 s, and the
// front end, which never returns.
#pragma once

#include <string>
#include <vector>

// Index of the preferred audio driver: the last DIRECT..., else the first
// OPENAL... or FREE..., else 0.
int PreferredAudioDriver(const std::vector<std::string>& names);
// Picks (unless Setup.ini named one) and activates the audio driver.
void ChooseAudioDriver();
// Steps 1 to 23 of start-up: everything before the front end. Returns false
// when the runtime could not start or Files/ is missing (already reported).
bool StartUp();
// The whole program: start-up, front end, farewell. Returns the exit status
// only when start-up failed.
int ProgramMain();
// The folder the program's files are written to: "" (Files/ itself) when it
// is writable, else the user's data folder by the XDG rules ("" when none).
std::string ChooseWriteFolder(bool filesWritable, const std::string& xdgDataHome, const std::string& home,
                              const std::string& accountHome);
