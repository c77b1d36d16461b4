// store.cpp — choosing the back end from the name of a database.
#include "server/store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

const char* const DatabaseUnavailable = "database unavailable";

bool IsUnavailable(const std::string& error) { return error.rfind(DatabaseUnavailable, 0) == 0; }

namespace {
bool Unsupported(std::string& error) {
    error = "this store cannot do that";
    return false;
}
}  // namespace

ScoreStore::Found ScoreStore::FindRecord(const std::string&, int64_t, FoundRecord&, std::string& error) {
    Unsupported(error);
    return Found::Failed;
}
ScoreStore::Stored ScoreStore::MarkVerified(int64_t, const std::string&, std::string& error) {
    Unsupported(error);
    return Stored::Failed;
}
ScoreStore::Found ScoreStore::ReplayOf(int64_t, std::string&, std::string& error) {
    Unsupported(error);
    return Found::Failed;
}
bool ScoreStore::Dump(const std::function<bool(const AccountRow&)>&, const std::function<bool(const RecordRow&)>&,
                      std::string& error) {
    return Unsupported(error);
}
bool ScoreStore::Load(const std::vector<AccountRow>&, const std::vector<RecordRow>&, Loaded&, std::string& error) {
    return Unsupported(error);
}
bool ScoreStore::ReadLimits(const std::vector<std::string>&, std::vector<LimitCount>&, std::string& error) {
    return Unsupported(error);
}
bool ScoreStore::ChangeLimit(const std::string&, double, const std::function<void(LimitCount&)>&, std::string& error) {
    return Unsupported(error);
}
bool ScoreStore::PruneLimits(double, double, std::string& error) { return Unsupported(error); }

std::string SqliteFile(const std::string& name) {
    auto startsWith = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (startsWith("postgresql:") || startsWith("postgres://")) return "";
    return startsWith("sqlite:") ? name.substr(7) : name;
}

std::unique_ptr<ScoreStore> OpenStore(const std::string& name, const StoreSettings& settings, std::string& error) {
    const std::string file = SqliteFile(name);
    if (!file.empty()) return OpenSqliteStore(file, error);
    if (name.rfind("postgresql:", 0) == 0 && name.rfind("postgresql://", 0) != 0)
        return OpenPostgresStore(name.substr(11), settings, error);
    return OpenPostgresStore(name, settings, error);
}

std::string Shown(const std::string& name) {
    std::string out = name;
    // A URI: scheme://user:password@host...
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const size_t from = scheme + 3;
        const size_t end = out.find_first_of("/?", from);
        const size_t at = out.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at >= from) {
            const size_t colon = out.find(':', from);
            if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // key=value settings, in a URI's query or on their own: password=...
    for (size_t at = out.find("password="); at != std::string::npos; at = out.find("password=", at + 1)) {
        const size_t from = at + 9;
        size_t end = from;
        if (end < out.size() && out[end] == '\'') {
            for (++end; end < out.size() && out[end] != '\''; ++end)
                if (out[end] == '\\') ++end;
            if (end < out.size()) ++end;
        } else {
            while (end < out.size() && out[end] != ' ' && out[end] != '&') ++end;
        }
        out.replace(from, std::min(end, out.size()) - from, "***");
    }
    return out;
}

std::string TimesText(const std::deque<double>& times) {
    std::string out;
    for (double t : times) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.3f", t);
        out += (out.empty() ? "" : " ") + std::string(buf);
    }
    return out;
}

std::deque<double> TimesOf(const std::string& text) {
    std::deque<double> out;
    const char* p = text.c_str();
    for (;;) {
        char* end = nullptr;
        const double t = std::strtod(p, &end);
        if (end == p) return out;
        out.push_back(t);
        p = end;
    }
}
