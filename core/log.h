// log.h — the debug log, Files/Debug.txt.
//
// Replaced at every start; each line is the text as 8-bit characters and
// CR LF. Buffered, never flushed per line. A log that cannot be created
// drops its lines without stopping the program.
#pragma once

#include <string>

// Creates (replaces) Debug.txt in the current folder.
void OpenDebugLog();
// Appends one line.
void LogLine(const std::string& text);
// Flushes and closes the log.
void CloseDebugLog();
// Full path of the open log ("" when none): tests read it back.
extern std::string DebugLogPath;
