// log.cpp — the debug log over a buffered platform file.
#include "core/log.h"

#include "platform/platform.h"

int DebugLog = 0;
std::string DebugLogPath;

void OpenDebugLog() {
    CloseDebugLog();
    DebugLog = plat::OpenWriteFile("Debug.txt");
    DebugLogPath = DebugLog ? plat::WritePath(plat::CurrentDir() + "Debug.txt") : "";
}

void LogLine(const std::string& text) {
    if (DebugLog) plat::WriteToFile(DebugLog, text + "\r\n");
}

void CloseDebugLog() {
    if (DebugLog) plat::CloseFile(DebugLog);
    DebugLog = 0;
}

void ResetLogState() {
    CloseDebugLog();
    DebugLogPath.clear();
}
