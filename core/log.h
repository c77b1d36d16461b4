// log.h — the debug log, Files/Debug.txt.
//
// Started afresh at every start, the previous run's log kept as
// Debug.prev.txt; each line is the text as 8-bit characters and CR LF, and
// reaches the file before LogLine returns, so the log is readable while the
// program runs and complete when it dies. A fatal signal adds a line naming
// it and a backtrace. A log that cannot be created drops its lines without
// stopping the program.
#pragma once

#include <string>

// Creates Debug.txt in the current folder, keeping an existing one as
// Debug.prev.txt, and sends crash reports to it.
void OpenDebugLog();
// Appends one line and flushes it to the file.
void LogLine(const std::string& text);
// Flushes and closes the log.
void CloseDebugLog();
// The open debug log.
struct LogState {
    int DebugLog = 0;          // platform file handle of Debug.txt, 0 when not open
    std::string DebugLogPath;  // full path of the open log ("" when none): tests read it back
};
extern LogState DebugFile;

