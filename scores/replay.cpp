// replay.cpp — the replay file: writing, reading with every check, and the
// files beside the score file.
//
// File form, version 1. Numbers are little-endian; "varint" is the usual
// 7-bits-per-byte form, low bits first, high bit set on every byte but the
// last (at most 5 bytes).
//
//   offset  size  what
//   0       8     "MRDREPLY"
//   8       2     format version (1)
//   10      2     the game's week number (275)
//   12      1     difficulty 0..2
//   13      1     quit 0 or 1
//   14      2     virtual width at the start   (320..4096)
//   16      2     virtual height at the start  (240..4096)
//   18      4     frames simulated (1..MaxReplayFrames)
//   22      8     score (signed)
//   30      4     level at the end (signed, 1 or more)
//   34      8     timestamp of the record (signed)
//   42      1     length n of the name (0..24)
//   43      n     the name, one byte per character
//   then    4     count m of virtual size changes, then m times:
//                 4 frame (rising, 1..frames-1), 2 width, 2 height
//   then    4     count k of control runs, then k varints, each
//                 frames << 2 | controls (frames >= 1; they add up to
//                 the frames above; controls bit 0 left rope, bit 1 right)
//   then    4     CRC-32 (IEEE 802.3) of every byte before it
//
// Nothing may follow the checksum.
#include "scores/replay.h"

#include <cstdio>

#include "core/fields.h"
#include "core/identity.h"
#include "core/log.h"
#include "platform/platform.h"

static const char ReplayMagic[8] = {'M', 'R', 'D', 'R', 'E', 'P', 'L', 'Y'};

void Replay::AddFrame(int controls) {
    // Extends the last run when the controls repeat and its count has room, so three frames of the
    // same bits give one run {controls, 3}. frames counts every call and so equals the sum of the
    // runs.
    if (!runs.empty() && runs.back().controls == controls && runs.back().frames < UINT32_MAX) ++runs.back().frames;
    else runs.push_back({controls, 1});
    ++frames;
}

uint32_t ReplayChecksum(const std::string& bytes, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint8_t(bytes[i]);
        // Reflected CRC-32, one bit at a time: when the low bit is 1, 0u - 1 is all ones and the
        // polynomial is XORed in, else the mask is zero. Starts from all ones and is inverted at
        // the end.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

namespace {

// Builds the file as little-endian fields; Put writes only the low n bytes of v and drops the
// rest.
struct Writer {
    std::string out;
    void Put(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out += char((v >> (8 * i)) & 255);
    }
    // Seven bits per byte, low bits first, with the high bit set while more follow: 300 becomes
    // 0xAC then 0x02.
    void Varint(uint64_t v) {
        do {
            uint8_t b = v & 127;
            v >>= 7;
            if (v) b |= 128;
            out += char(b);
        } while (v);
    }
};

// Reads between at and end; a read past end clears ok and gives 0, so callers can read several
// fields and check ok once.
struct Reader {
    const std::string& in;
    size_t at = 0, end = 0;
    bool ok = true;
    uint64_t Get(int n) {
        // Written as end - at so the comparison cannot overflow, because at never passes end.
        if (end - at < size_t(n)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint64_t(uint8_t(in[at + size_t(i)])) << (8 * i);
        at += size_t(n);
        return v;
    }
    uint64_t Varint() {
        uint64_t v = 0;
        // At most five bytes are taken; a value still marked to continue after five bytes, or cut
        // off at end, clears ok.
        for (int i = 0; i < 5; ++i) {
            if (at >= end) break;
            const uint8_t b = uint8_t(in[at++]);
            v |= uint64_t(b & 127) << (7 * i);
            if (!(b & 128)) return v;
        }
        ok = false;
        return 0;
    }
};

}  // namespace

std::string EncodeReplay(const Replay& r) {
    Writer w;
    // Fields are written in the order of the table above, and DecodeReplay reads them back in that
    // order.
    w.out.assign(ReplayMagic, 8);
    w.Put(ReplayFormatVersion, 2);
    w.Put(uint64_t(WeekNumber), 2);
    w.Put(uint64_t(r.difficulty), 1);
    w.Put(uint64_t(r.quit), 1);
    w.Put(uint64_t(r.width), 2);
    w.Put(uint64_t(r.height), 2);
    w.Put(r.frames, 4);
    w.Put(uint64_t(r.score), 8);
    w.Put(uint64_t(uint32_t(r.level)), 4);
    w.Put(uint64_t(r.timestamp), 8);
    const std::string name = CutName(r.name);
    w.Put(name.size(), 1);
    w.out += name;
    w.Put(r.sizes.size(), 4);
    for (const ReplaySize& s : r.sizes) {
        w.Put(s.frame, 4);
        w.Put(uint64_t(s.width), 2);
        w.Put(uint64_t(s.height), 2);
    }
    w.Put(r.runs.size(), 4);
    // Each run packs its frame count above the two control bits: 3 frames with controls 1 give
    // 3<<2|1 = 13, one varint byte.
    for (const ControlRun& run : r.runs) w.Varint(uint64_t(run.frames) << 2 | uint64_t(run.controls & 3));
    // The checksum covers every byte written so far and becomes the last 4 bytes.
    w.Put(ReplayChecksum(w.out, w.out.size()), 4);
    return w.out;
}

// The same bounds apply to the start size and to every later size change.
static bool SizeUsable(uint64_t w, uint64_t h) { return w >= 320 && w <= 4096 && h >= 240 && h <= 4096; }

bool DecodeReplay(const std::string& bytes, Replay& out, std::string& why) {
    // out starts empty on each call; on a refusal it may still hold the fields read before the
    // failing check.
    out = Replay();
    if (bytes.size() < 8 || bytes.compare(0, 8, ReplayMagic, 8) != 0) {
        why = "not a replay file";
        return false;
    }
    if (bytes.size() > MaxReplayBytes) {
        why = "too large for a replay (" + Str(int64_t(bytes.size())) + " bytes)";
        return false;
    }
    // These 12 bytes hold the magic, version and game number, so the two Get(2) calls below cannot
    // run short.
    if (bytes.size() < 12) {
        why = "cut short";
        return false;
    }
    Reader h{bytes, 8, bytes.size()};
    const uint64_t version = h.Get(2);
    if (version != ReplayFormatVersion) {
        why = "replay format version " + Str(int64_t(version)) + " is not known here (this program reads version " +
              Str(int(ReplayFormatVersion)) + ")";
        return false;
    }
    const uint64_t week = h.Get(2);
    if (week != uint64_t(WeekNumber)) {
        why = "a replay of another game (number " + Str(int64_t(week)) + ")";
        return false;
    }
    // At least the 4 checksum bytes must follow the first 12.
    if (bytes.size() < 12 + 4) {
        why = "cut short";
        return false;
    }
    // The checksum first: a file that fails it is damaged, whatever its fields say.
    const size_t body = bytes.size() - 4;
    Reader tail{bytes, body, bytes.size()};
    if (uint32_t(tail.Get(4)) != ReplayChecksum(bytes, body)) {
        why = "damaged or cut short (checksum does not match)";
        return false;
    }
    // Fields are read from offset 12 up to body, so no field read reaches into the checksum; a
    // read past body clears ok.
    Reader r{bytes, 12, body};
    const uint64_t difficulty = r.Get(1), quit = r.Get(1), width = r.Get(2), height = r.Get(2);
    const uint64_t frames = r.Get(4);
    out.score = int64_t(r.Get(8));
    out.level = int32_t(uint32_t(r.Get(4)));
    out.timestamp = int64_t(r.Get(8));
    const uint64_t nameLength = r.Get(1);
    // One test of ok covers every header read; the name must also fit in the bytes left before the
    // checksum.
    if (!r.ok || nameLength > NameMaxLength || body - r.at < nameLength) {
        why = "damaged (header)";
        return false;
    }
    out.name = bytes.substr(r.at, size_t(nameLength));
    r.at += size_t(nameLength);
    // The level was read as signed, so a stored 0xFFFFFFFF is -1 and is refused along with any
    // level below 1.
    if (difficulty > 2 || quit > 1 || !SizeUsable(width, height) || frames == 0 || frames > MaxReplayFrames ||
        out.level < 1) {
        why = "damaged (header values out of range)";
        return false;
    }
    out.difficulty = int(difficulty);
    out.quit = int(quit);
    out.width = int(width);
    out.height = int(height);
    out.frames = uint32_t(frames);

    const uint64_t sizeCount = r.Get(4);
    // Each size change takes 8 bytes, so a count larger than the bytes left divided by 8 is
    // refused before the loop starts.
    if (!r.ok || sizeCount > (body - r.at) / 8) {
        why = "damaged (size changes)";
        return false;
    }
    uint64_t lastFrame = 0;
    for (uint64_t i = 0; i < sizeCount; ++i) {
        ReplaySize s;
        const uint64_t f = r.Get(4), w = r.Get(2), hh = r.Get(2);
        // Frames must rise strictly and stay below frames; since lastFrame starts at 0, frame 0 is
        // refused, and a second change at the same frame as the last fails.
        if (f <= lastFrame || f >= frames || !SizeUsable(w, hh)) {
            why = "damaged (size changes)";
            return false;
        }
        lastFrame = f;
        s.frame = uint32_t(f);
        s.width = int(w);
        s.height = int(hh);
        out.sizes.push_back(s);
    }
    const uint64_t runCount = r.Get(4);
    // Each varint takes at least one byte and each run at least one frame, so the count is bounded
    // by both before reserve uses it.
    if (!r.ok || runCount > body - r.at || runCount > frames) {
        why = "damaged (controls)";
        return false;
    }
    uint64_t total = 0;
    out.runs.reserve(size_t(runCount));
    for (uint64_t i = 0; i < runCount; ++i) {
        const uint64_t v = r.Varint();
        const uint64_t n = v >> 2;
        // total never exceeds frames, so the subtraction cannot wrap: with 10 frames and runs of 4
        // then 7, the second fails because 7 > 6. A run of zero frames is refused.
        if (!r.ok || n == 0 || n > frames - total) {
            why = "damaged (controls)";
            return false;
        }
        total += n;
        out.runs.push_back({int(v & 3), uint32_t(n)});
    }
    // The runs must cover every frame: runs of 4 and 5 against 10 frames stop here with 9 of 10.
    if (total != frames) {
        why = "damaged (the controls cover " + Str(int64_t(total)) + " of " + Str(int64_t(frames)) + " frames)";
        return false;
    }
    // Every byte before the checksum must belong to a field.
    if (r.at != body) {
        why = "damaged (bytes after the controls)";
        return false;
    }
    return true;
}

// FNV-1a of a name: file names never hold the name itself.
static uint32_t NameHash(const std::string& name) {
    // The 32-bit FNV offset basis and prime; each byte is XORed in before the multiply, which
    // wraps modulo 2^32.
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string ReplayFileName(const Scores& s) {
    char hash[9];
    // Eight lower-case hex digits and the terminator fill the 9-byte buffer.
    std::snprintf(hash, sizeof hash, "%08x", unsigned(NameHash(s.Name)));
    // Timestamp 1000, score 50 and hash 0000abcd give replay_1000_50_0000abcd.rpl; a negative
    // number adds a '-'.
    return "replay_" + Str(s.Timestamp) + "_" + Str(s.Score) + "_" + hash + ".rpl";
}

bool IsReplayFileName(const std::string& name) {
    // 12 is the 7-byte prefix, the 4-byte suffix and at least one character between; that middle
    // may hold only digits, a to f, '_' and '-', the characters ReplayFileName writes.
    if (name.size() < 12 || name.compare(0, 7, "replay_") != 0 || name.compare(name.size() - 4, 4, ".rpl") != 0)
        return false;
    for (char c : name.substr(7, name.size() - 11))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '_' || c == '-')) return false;
    return true;
}

bool SaveReplay(const Scores& s, const Replay& r) {
    const std::string file = ReplayFileName(s);
    // The file is named from s, not r, so LoadReplay finds it only while the record keeps the same
    // timestamp, score and name.
    if (plat::WriteFileAtomic(file, EncodeReplay(r))) return true;
    LogLine("\tCould not save the replay " + plat::CurrentDir() + file);
    return false;
}

bool LoadReplay(const Scores& s, Replay& out, std::string& why) {
    const std::string file = ReplayFileName(s);
    std::string bytes;
    // Checked apart from the read so that a missing replay gets its own reason.
    if (!plat::FileExists(file)) {
        why = "no replay was kept of this game";
        return false;
    }
    if (!plat::ReadFile(file, bytes)) {
        why = "the replay file could not be read";
        return false;
    }
    if (!DecodeReplay(bytes, out, why)) return false;
    // The file name holds only a hash of the name, so the decoded fields are compared with the
    // record; a file with the right name but another timestamp, score, name or difficulty is
    // refused.
    if (out.timestamp != s.Timestamp || out.score != s.Score || out.name != s.Name || out.difficulty != s.GameMode) {
        why = "the replay file belongs to another record";
        return false;
    }
    return true;
}

int PruneReplays(const ScoreRefList& kept) {
    std::vector<std::string> keep;
    for (const ScoreRef& s : kept) keep.push_back(ReplayFileName(*s));
    int removed = 0;
    for (const std::string& name : plat::ListFolder("./")) {
        // Only names ReplayFileName could give are considered, so other files in the folder are
        // left alone.
        if (!IsReplayFileName(name)) continue;
        bool wanted = false;
        for (const std::string& k : keep) wanted = wanted || k == name;
        // A delete that fails leaves the file and is not counted; each name is compared with every
        // kept name in turn.
        if (!wanted && plat::DeleteFile(name)) ++removed;
    }
    return removed;
}
