// log.cpp — the debug log over a platform output file, flushed line by line.
#include "core/log.h"

#include "platform/platform.h"

LogState DebugFile;

void OpenDebugLog() {
    CloseDebugLog();
    DebugFile.DebugLog = plat::OpenWriteFile("Debug.txt", "Debug.prev.txt");
    DebugFile.DebugLogPath = DebugFile.DebugLog ? plat::WritePath(plat::CurrentDir() + "Debug.txt") : "";
    plat::ReportCrashesTo(DebugFile.DebugLog);
}

void LogLine(const std::string& text) {
    if (!DebugFile.DebugLog) return;
    plat::WriteToFile(DebugFile.DebugLog, text + "\r\n");
    plat::FlushFile(DebugFile.DebugLog);
}

void CloseDebugLog() {
    if (DebugFile.DebugLog) plat::CloseFile(DebugFile.DebugLog);
    DebugFile.DebugLog = 0;
}

