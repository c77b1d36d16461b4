// log.cpp — the debug log over a platform output file, flushed line by line.
#include "core/log.h"

#include "platform/platform.h"

int DebugLog = 0;
std::string DebugLogPath;

void OpenDebugLog() {
    CloseDebugLog();
    DebugLog = plat::OpenWriteFile("Debug.txt", "Debug.prev.txt");
    DebugLogPath = DebugLog ? plat::WritePath(plat::CurrentDir() + "Debug.txt") : "";
    plat::ReportCrashesTo(DebugLog);
}

void LogLine(const std::string& text) {
    if (!DebugLog) return;
    plat::WriteToFile(DebugLog, text + "\r\n");
    plat::FlushFile(DebugLog);
}

void CloseDebugLog() {
    if (DebugLog) plat::CloseFile(DebugLog);
    DebugLog = 0;
}

void ResetLogState() {
    CloseDebugLog();
    DebugLogPath.clear();
}
