// log.cpp — the debug log over a buffered platform file.
#include "core/log.h"

#include "platform/platform.h"

LogState DebugFile;

void OpenDebugLog() {
    CloseDebugLog();
    DebugFile.DebugLog = plat::OpenWriteFile("Debug.txt");
    DebugFile.DebugLogPath = DebugFile.DebugLog ? plat::WritePath(plat::CurrentDir() + "Debug.txt") : "";
}

void LogLine(const std::string& text) {
    if (DebugFile.DebugLog) plat::WriteToFile(DebugFile.DebugLog, text + "\r\n");
}

void CloseDebugLog() {
    if (DebugFile.DebugLog) plat::CloseFile(DebugFile.DebugLog);
    DebugFile.DebugLog = 0;
}

