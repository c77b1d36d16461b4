// fuzz_replay — the replay file reader on any bytes.
//
// Whatever the bytes, the reader either refuses them with a reason or gives
// a replay whose control runs add up to its frames, within the caps; such a
// replay written again reads back the same.
// Input: byte 0 odd means the rest gets a correct checksum appended, so the
// fuzzer reaches the checks behind it; even means the bytes are taken as they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/identity.h"
#include "scores/replay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BuildIdentity();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        const uint32_t crc = ReplayChecksum(bytes, bytes.size());
        for (int i = 0; i < 4; ++i) bytes += char((crc >> (8 * i)) & 255);
    }
    Replay r;
    std::string why;
    if (!DecodeReplay(bytes, r, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    uint64_t total = 0;
    for (const ControlRun& run : r.runs) {
        if (run.frames == 0 || run.controls < 0 || run.controls > 3) std::abort();
        total += run.frames;
    }
    if (total != r.frames || r.frames > MaxReplayFrames || r.name.size() > NameMaxLength) std::abort();
    const std::string again = EncodeReplay(r);
    Replay back;
    if (!DecodeReplay(again, back, why) || EncodeReplay(back) != again) std::abort();
    return 0;
}
