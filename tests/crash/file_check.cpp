// file_check.cpp — the kill loop's reader of the two stored files, through
// the program's own readers.
//
//   mrd-filecheck setup FILE   -> "canonical C master M sound S"
//      C is 1 when the file is exactly what the writer makes of it.
//   mrd-filecheck scores FILE  -> "complete C records N", then one line per
//      record "timestamp|score|name", sorted. C is 1 when every line ends in
//      CR LF and every line after the first unscrambles to a record.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/identity.h"
#include "core/settings.h"
#include "core/setup_file.h"
#include "platform/platform.h"
#include "scores/score_file.h"
#include "scores/scramble.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s setup|scores FILE\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    std::string bytes;
    if (!plat::ReadFile(argv[2], bytes)) {
        std::printf("missing\n");
        return 0;
    }
    if (kind == "setup") {
        Config = {};
        for (const std::string& line : SplitLines(bytes))
            if (line.rfind("; AudioDriver = ", 0) == 0) Config.AudioDriverNames.push_back(line.substr(16));
        ApplySetupText(bytes);
        std::printf("canonical %d master %d sound %d\n", SetupText() == bytes ? 1 : 0, Config.Settings[Master],
                    Config.Settings[Sound]);
        return 0;
    }
    BuildIdentity();
    BuildDefaultKey();
    const ScoreFileContent file = ParseScoreFile(bytes);
    size_t lines = 0;
    for (size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) ++lines;
    const bool complete = !bytes.empty() && bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0 &&
                          lines == file.records.size() + 1 && Unscramble(bytes.substr(0, bytes.find("\r\n")), CredentialKey) != "XXX";
    std::vector<std::string> ids;
    for (const ScoreRef& s : file.records) ids.push_back(RecordIdentity(*s));
    std::sort(ids.begin(), ids.end());
    std::printf("complete %d records %zu\n", complete ? 1 : 0, ids.size());
    for (const std::string& id : ids) std::printf("%s\n", id.c_str());
    return 0;
}
