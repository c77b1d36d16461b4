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
// The open debug log.
struct LogState {
    int DebugLog = 0;          // platform file handle of Debug.txt, 0 when not open
    std::string DebugLogPath;  // full path of the open log ("" when none): tests read it back
};
extern LogState DebugFile;

