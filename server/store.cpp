// store.cpp — choosing the back end from the name of a database.
#include "server/store.h"

#include <algorithm>

const char* const DatabaseUnavailable = "database unavailable";

bool IsUnavailable(const std::string& error) { return error.rfind(DatabaseUnavailable, 0) == 0; }

std::unique_ptr<ScoreStore> OpenStore(const std::string& name, const StoreSettings& settings, std::string& error) {
    auto startsWith = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (startsWith("postgresql://") || startsWith("postgres://")) return OpenPostgresStore(name, settings, error);
    if (startsWith("postgresql:")) return OpenPostgresStore(name.substr(11), settings, error);
    if (startsWith("sqlite:")) return OpenSqliteStore(name.substr(7), error);
    return OpenSqliteStore(name, error);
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
