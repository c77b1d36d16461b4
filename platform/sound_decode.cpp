// sound_decode.cpp — turning WAV and Ogg Vorbis files into float samples.
//
// WAV: RIFF chunks walked by hand (PCM 8/16/24/32-bit, 32-bit float, the
// extensible header, mono or stereo, any rate). Ogg: vorbisfile reading from
// memory. Both reject what they cannot play instead of guessing.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "platform/mixer.h"

namespace plat {

namespace {
// Both decoders reject sample rates outside these bounds rather than resampling or guessing.
constexpr int MinRate = 1000, MaxRate = 384000;
// 384000 × 60 × 10 = 230,400,000 frames; each decoder stops or truncates at this count.
constexpr int64_t MaxFrames = int64_t(MaxRate) * 60 * 10;  // ten minutes at the top rate

// Little-endian reads, as RIFF stores its fields; U16 of bytes 0x34 0x12 gives 0x1234.
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// Maps one stored sample to about -1..1: 8-bit is unsigned around 128, so byte 0 gives -1 and byte
// 255 gives 0.9921875.
float PcmSample(const unsigned char* p, int bits, bool isFloat) {
    switch (bits) {
        case 8: return (float(p[0]) - 128.f) / 128.f;
        case 16: return float(int16_t(U16(p))) / 32768.f;
        case 24: {
            int32_t v = int32_t(p[0] | p[1] << 8 | p[2] << 16);
            // Sign-extends the 24-bit value: 0xFFFFFF becomes 16777215 − 16777216 = −1.
            if (v & 0x800000) v -= 0x1000000;
            return float(v) / 8388608.f;
        }
        default:
            if (isFloat) {
                float f;
                const uint32_t u = U32(p);
                std::memcpy(&f, &u, 4);
                if (!(f == f)) return 0.f;  // not a number: silence
                return f < -1.f ? -1.f : (f > 1.f ? 1.f : f);
            }
            // 32-bit integer PCM is divided by 2^31 in double so that large magnitudes keep their
            // precision before narrowing.
            return float(double(int32_t(U32(p))) / 2147483648.0);
    }
}

// Cursor over the in-memory file for vorbisfile's callbacks; reads and seeks keep `at` within
// 0..size.
struct MemoryReader {
    const std::string* bytes;
    size_t at;
};

size_t ReadMem(void* ptr, size_t size, size_t count, void* src) {
    MemoryReader& m = *static_cast<MemoryReader*>(src);
    if (size == 0) return 0;
    const size_t left = m.bytes->size() - m.at;
    // Only whole items are copied: size 4 with 10 bytes left yields 2 items (8 bytes).
    const size_t n = std::min(count, left / size);
    std::memcpy(ptr, m.bytes->data() + m.at, n * size);
    m.at += n * size;
    return n;
}

int SeekMem(void* src, ogg_int64_t offset, int whence) {
    MemoryReader& m = *static_cast<MemoryReader*>(src);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m.at) : ogg_int64_t(m.bytes->size());
    const ogg_int64_t to = base + offset;
    // A target before the start or past the end returns -1 and leaves the cursor unchanged.
    if (to < 0 || to > ogg_int64_t(m.bytes->size())) return -1;
    m.at = size_t(to);
    return 0;
}

long TellMem(void* src) { return long(static_cast<MemoryReader*>(src)->at); }
}  // namespace

// Walks RIFF chunks from offset 12; if a chunk repeats, the later `fmt ` or `data` overwrites the
// earlier one.
bool DecodeWav(const std::string& bytes, SoundData& out) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return false;
    int format = 0, channels = 0, bits = 0, block = 0;
    uint32_t rate = 0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= size;) {
        const unsigned char* id = b + at;
        const size_t len = U32(b + at + 4);
        const size_t body = at + 8;
        // A chunk that claims more than the file holds is read only as far as the bytes go.
        const size_t avail = std::min(len, size - body);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (avail < 16) return false;
            format = U16(b + body);
            channels = U16(b + body + 2);
            rate = U32(b + body + 4);
            block = U16(b + body + 12);
            bits = U16(b + body + 14);
            // In the extensible header, the first two bytes of the sub-format GUID (offset 24)
            // carry the real format code.
            if (format == 0xFFFE) {  // extensible: the real format leads the sub-format GUID
                if (avail < 26) return false;
                format = U16(b + body + 24);
            }
        } else if (std::memcmp(id, "data", 4) == 0) {
            data = b + body;
            dataSize = avail;  // a file cut short keeps what it has
        }
        // An overrunning chunk must be the last one, so the walk stops rather than jumping past
        // the end.
        if (len > size - body) break;
        // Chunks are padded to even lengths: a 5-byte chunk at 12 puts the next one at 12 + 8 + 5
        // + 1 = 26.
        at = body + len + (len & 1);
    }
    const bool isFloat = format == 3;
    if (!data || (format != 1 && !isFloat)) return false;
    if (channels < 1 || channels > 2 || rate < uint32_t(MinRate) || rate > uint32_t(MaxRate)) return false;
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return false;
    const int bytesPer = bits / 8;
    // Only tightly packed frames are accepted, so 16-bit stereo needs a block size of 4.
    if (block != bytesPer * channels) return false;
    // A trailing partial frame is dropped: 10 data bytes with a block of 4 give 2 frames.
    int64_t frames = int64_t(dataSize / size_t(block));
    if (frames <= 0) return false;
    if (frames > MaxFrames) frames = MaxFrames;
    out.rate = int(rate);
    out.channels = channels;
    // Samples are stored interleaved, channel by channel within each frame.
    out.samples.resize(size_t(frames * channels));
    const unsigned char* p = data;
    for (size_t i = 0; i < out.samples.size(); ++i, p += bytesPer)
        out.samples[i] = PcmSample(p, bits, isFloat);
    return true;
}

bool DecodeOgg(const std::string& bytes, SoundData& out) {
    MemoryReader m{&bytes, 0};
    // No close callback, because the bytes belong to the caller.
    const ov_callbacks io{ReadMem, SeekMem, nullptr, TellMem};
    OggVorbis_File vf;
    if (ov_open_callbacks(&m, &vf, nullptr, 0, io) != 0) return false;
    const vorbis_info* info = ov_info(&vf, -1);
    bool ok = info && info->channels >= 1 && info->channels <= 2 && info->rate >= MinRate && info->rate <= MaxRate;
    if (ok) {
        out.rate = int(info->rate);
        out.channels = info->channels;
        out.samples.clear();
        const ogg_int64_t total = ov_pcm_total(&vf, -1);
        // Reserves space only when the stream reports a length within the cap.
        if (total > 0 && total <= MaxFrames) out.samples.reserve(size_t(total * info->channels));
        int section = 0;
        for (;;) {
            float** pcm = nullptr;
            // Returns up to 4096 frames, one array per channel; these are interleaved into samples
            // below.
            const long n = ov_read_float(&vf, &pcm, 4096, &section);
            if (n == OV_HOLE) continue;  // a gap in the stream: carry on after it
            if (n <= 0) break;           // the end, or damage: keep what was decoded
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < out.channels; ++c) {
                    const float v = pcm[c][i];
                    out.samples.push_back(v < -1.f ? -1.f : (v > 1.f ? 1.f : v));
                }
            // The cap is checked after each read, so the last read is kept whole.
            if (out.Frames() >= MaxFrames) break;
        }
        // A stream that decodes to nothing counts as a failure.
        ok = ok && out.Frames() > 0;
    }
    ov_clear(&vf);
    return ok;
}

bool DecodeSound(const std::string& bytes, SoundData& out) {
    // The Ogg capture pattern selects Vorbis; anything else goes to the WAV path, which rejects
    // data that is not RIFF/WAVE.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(bytes, out);
    return DecodeWav(bytes, out);
}

}  // namespace plat
