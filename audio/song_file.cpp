// song_file.cpp — the song file reader: section headers, stretch modes, patterns.
#include "audio/song_file.h"

#include <algorithm>
#include <cctype>

namespace {

// Removes every byte of value 32 or below (space and control characters) from both ends; an
// all-blank line becomes empty.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= 32) ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 32) --b;
    return s.substr(a, b - a);
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t = tail;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

void ReadSongLine(const std::string& raw, SongTables& t, int& section) {
    const std::string line = Trim(raw);
    if (line.empty()) return;
    const std::string upper = Upper(line);
    // Headers are matched case-insensitively after every ']' is dropped, so "[drums]" selects
    // section 0; an unknown header keeps the section before it.
    if (line[0] == '[') {
        std::string h = upper;
        h.erase(std::remove(h.begin(), h.end(), ']'), h.end());
        const char* names[5] = {"[DRUMS", "[CHORDS", "[BASS", "[MELODY", "[ACCOMPANY"};
        for (int s = 0; s < 5; ++s)
            if (h == names[s]) section = s;
    }
    // Only lines after a known header count here and for patterns. "RANDOM+" does not end in
    // "RANDOM", so the checks never clash; any other ending leaves the mode as it was.
    if (upper.compare(0, 7, "STRETCH") == 0 && section >= 0) {
        int& mode = t.stretch[section];
        if (EndsWith(upper, "FALSE")) mode = 0;
        if (EndsWith(upper, "RANDOM")) mode = 1;
        if (EndsWith(upper, "RANDOM+")) mode = 2;
        if (EndsWith(upper, "DOUBLE")) mode = -2;
    }
    // Every quote is removed, inner ones too; patterns past MaxPatterns in a section are dropped.
    if (line[0] == '"' && section >= 0 && t.count[section] < MaxPatterns) {
        std::string p = line;
        p.erase(std::remove(p.begin(), p.end(), '"'), p.end());
        t.patterns[section][t.count[section]++] = p;
    }
}

}  // namespace

void ParseSong(const std::string& bytes, SongTables& t) {
    // The section carries from line to line and stays -1 until the first known header.
    int section = -1;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        const size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
        ReadSongLine(line, t, section);
        start = end + 1;
    }
}
