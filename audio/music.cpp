// music.cpp — song file reader and the generative music player.
//
// Depends on the channel table (core/assets.h), the volume settings
// (core/settings.h), VolumeShare (audio/sfx.h), Millis (core/clock.h) and
// the platform's files and audio channels. Randomness comes from the
// player's own Random (core/random.h), never from the program-wide stream.
#include "audio/music.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "audio/sfx.h"
#include "core/assets.h"
#include "core/clock.h"
#include "core/settings.h"
#include "platform/platform.h"

MusicState MusicBox;

namespace {

constexpr int FirstStepDelay = 250;  // ms from LoadSong to the first step

// The player's own stream, reseeded from the song's seed at every block
// and every pick.
void SeedMusic(int32_t seed) { MusicBox.MusicRandom.Seed(int64_t(seed)); }
int MusicRand(int lo, int hi) { return MusicBox.MusicRandom.Int(lo, hi); }

// 32-bit wrapping arithmetic for the seeds.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
int32_t SeedBase() { return Wrap(int64_t(uint32_t(MusicBox.MusicSeed) * 1024u)); }

// ---- reading song files

// Reads a song file into tables; false when it cannot be read.
bool ReadSong(const std::string& path, SongTables& t) {
    std::string bytes;
    if (!plat::FileExists(path) || !plat::ReadFile(path, bytes)) return false;
    ParseSong(bytes, t);
    return true;
}

// ---- playing

void PutMusicSound(int entry, const std::string& file) {
    const int sound = plat::FileExists(file) ? plat::LoadSound(file) : 0;
    if (MusicBox.MusicSamples[entry]) plat::FreeSound(MusicBox.MusicSamples[entry]);
    MusicBox.MusicSamples[entry] = sound;
}

// Plays one note on a voice. Each voice keeps its own channel in its slot
// and reuses it, so a new note cuts the one before and no channel is lost.
void Trigger(int voice, int entry, double pan, double rate, double volume) {
    if (entry < 1 || entry > 49 || MusicBox.MusicSamples[entry] == 0) return;
    int& slot = Assets.ChannelTable[voice];
    if (slot != 0 && plat::ChannelPlaying(slot)) plat::StopChannel(slot);
    if (slot == 0) slot = plat::AllocChannel();
    if (slot == 0) return;
    plat::CueSound(MusicBox.MusicSamples[entry], slot);
    plat::SetChannelPan(slot, float(pan));
    plat::SetChannelRate(slot, float(rate));
    plat::SetChannelVolume(slot, float(volume));
    plat::ResumeChannel(slot);
}

std::string Stretch(const std::string& p) {
    std::string out;
    out.reserve(p.size() * 2);
    for (char c : p) {
        out += c;
        out += ' ';
    }
    return out;
}

}  // namespace

double NoteRatio(int c) {
    switch (std::tolower(c & 0xFF)) {
        case 's': return 0.5295;
        case 'x': return 0.561;
        case 'd': return 0.5945;
        case 'c': return 0.63;
        case 'v': return 0.6675;
        case 'g': return 0.707;
        case 'b': return 0.749;
        case 'h': return 0.7935;
        case 'n': return 0.841;
        case 'j': return 0.891;
        case 'm': return 0.944;
        case 'q': return 1;
        case '2': return 1.059;
        case 'w': return 1.122;
        case '3': return 1.189;
        case 'e': return 1.26;
        case 'r': return 1.335;
        case '5': return 1.414;
        case 't': return 1.498;
        case '6': return 1.587;
        case 'y': return 1.682;
        case '7': return 1.782;
        case 'u': return 1.888;
        case 'i': return 2;
        case '9': return 2.118;
        case 'o': return 2.244;
        case '0': return 2.378;
        case 'p': return 2.52;
        case '[': return 2.67;
        case '=': return 2.828;
        case ']': return 2.996;
        default: return 0;
    }
}

void LoadMusicSamples() {
    for (int n = 1; n <= 8; ++n) {
        const std::string k = std::to_string(n);
        PutMusicSound(n, "music/d1-" + k + ".wav");
        PutMusicSound(10 + n, "music/d2-" + k + ".wav");
    }
    struct Kind { const char* name; int base; int* count; };
    const Kind kinds[3] = {{"bass", 20, &MusicBox.BassCount}, {"lead", 30, &MusicBox.LeadCount}, {"accompany", 40, &MusicBox.AccompanyCount}};
    for (const Kind& kind : kinds) {
        *kind.count = 0;
        for (int n = 1; n <= 8; ++n) {
            const std::string file = "music/" + std::string(kind.name) + std::to_string(n) + ".wav";
            if (plat::FileExists(file)) *kind.count = n;
            PutMusicSound(kind.base + n, file);
        }
    }
}

bool LoadSongFile(const std::string& path, int seed, int tempo) {
    // The tables are read aside and only replace the playing song's once
    // the file has been read: a missing file leaves the song as it was.
    auto song = std::make_unique<SongTables>();
    if (!ReadSong(path, *song)) return false;
    for (int s = 0; s < 5; ++s) {
        MusicBox.PatternCount[s] = song->count[s];
        MusicBox.StretchMode[s] = song->stretch[s];
        for (int k = 1; k <= MaxPatterns; ++k) MusicBox.PatternStore[s * 1000 + k] = std::move(song->patterns[s][k - 1]);
    }

    SeedMusic(Wrap(int64_t(uint32_t(seed) * 1024u)));
    if (seed == -1) {
        seed = int32_t(Millis());
        SeedMusic(Wrap(int64_t(uint32_t(seed) * 1024u)));
    }
    MusicBox.MusicSeed = seed;
    MusicBox.MusicPanSpread = 0.3;
    MusicBox.ChordProgression.clear();
    MusicBox.MusicTotal = MusicBox.MusicBlock = MusicBox.MusicStep = -1;
    MusicBox.StepLength = std::max(tempo, 2) / 2;  // below 2 the step would be 0 ms or negative
    for (int i = 0; i < 20; ++i) MusicBox.NextMuted[i] = MusicRand(0, 1);
    NextBlock();
    MusicBox.NextStepTime = Millis() + FirstStepDelay;
    MusicBox.MusicPlaying = 1;
    return true;
}

void LoadSong(const std::string& name, int seed, int tempo) { LoadSongFile("music/" + name + ".ini", seed, tempo); }

std::string PickPattern(int section, int salt) {
    SeedMusic(Wrap(int64_t(SeedBase()) + MusicBox.MusicBlock + MusicBox.MusicTotal + salt));
    const int64_t discard = int64_t(MusicBox.MusicTotal) * 4 + salt;
    for (int64_t i = 0; i < discard; ++i) MusicRand(0, 1000);
    const int count = std::clamp(MusicBox.PatternCount[section], 0, MaxPatterns);
    const int k = MusicRand(1, count);
    std::string p = k >= 1 && k <= MaxPatterns ? MusicBox.PatternStore[section * 1000 + k] : std::string();
    if (section == SectionChords) return p;
    const int die = MusicRand(0, 2);
    const int mode = MusicBox.StretchMode[section];
    if (mode == -1 || ((mode == 1 || mode == 2) && die >= 1)) p = Stretch(p);
    if (mode == -2 || (mode == 2 && die == 2)) p = Stretch(p);
    return p;
}

void NextBlock() {
    SeedMusic(Wrap(int64_t(SeedBase()) + MusicBox.MusicBlock + MusicBox.MusicTotal));
    ++MusicBox.MusicTotal;
    ++MusicBox.MusicBlock;
    const int length = int(MusicBox.ChordProgression.size());
    if (MusicBox.MusicBlock > length / 4 || length == 0) {
        MusicBox.CurrentInstruments[0] = MusicRand(1, MusicBox.BassCount);
        MusicBox.CurrentInstruments[1] = MusicRand(1, MusicBox.LeadCount);
        MusicBox.CurrentInstruments[2] = MusicRand(1, MusicBox.AccompanyCount);
        MusicBox.MusicBlock = 1;
        MusicBox.ChordProgression = PickPattern(SectionChords, 13);
        for (int i = 0; i < 20; ++i) {
            MusicBox.Muted[i] = MusicBox.NextMuted[i];
            MusicBox.NextMuted[i] = MusicRand(0, 1);
            MusicBox.LeadIn[i] = MusicRand(1, 2);
        }
        if (MusicBox.Muted[0] != 0 && MusicBox.Muted[1] == 1) MusicBox.Muted[MusicRand(0, 1)] = 0;
        if (MusicBox.Muted[2] != 0 && MusicBox.Muted[3] != 0) MusicBox.Muted[MusicRand(2, 3)] = 0;
        MusicBox.CurrentPatterns[0] = PickPattern(SectionDrums, 3);
        MusicBox.CurrentPatterns[1] = PickPattern(SectionDrums, 7);
        MusicBox.CurrentPatterns[2] = PickPattern(SectionBass, 13);
        MusicBox.CurrentPatterns[3] = PickPattern(SectionMelody, 19);
        MusicBox.CurrentPatterns[4] = PickPattern(SectionAccompany, 29);
    }
    // An empty pattern is silence for its voice.
    for (int v = 0; v < 5; ++v) {
        const std::string& p = MusicBox.CurrentPatterns[v];
        const size_t n = p.size();
        for (int i = 0; i < 64; ++i) {
            double value = 0;
            if (n > 0 && v < 2) {
                const char c = p[size_t(i) % n];
                value = c >= '0' && c <= '9' ? c - '0' : 0;
            } else if (n > 0) {
                const char c = p[(size_t(i) + size_t(MusicBox.MusicBlock - 1) * 64) % n];
                value = c == ' ' ? 0 : NoteRatio(static_cast<unsigned char>(c));
            }
            MusicBox.StepGrid[v][i] = value;
        }
    }
}

void MusicTick() {
    if (MusicBox.MusicPlaying == 0) return;
    // Times are compared by signed difference, so the clock's wrap-around
    // is harmless.
    const uint32_t now = Millis();
    if (int32_t(now - MusicBox.NextStepTime) <= 0) return;
    const uint32_t step = uint32_t(std::max(MusicBox.StepLength, 1));
    MusicBox.NextStepTime += step;
    if (int32_t(now - MusicBox.NextStepTime) >= 0) {
        // A whole step or more behind (a stall: the pause menu, a slow
        // frame): play on from here at the tempo rather than rushing
        // through the missed steps one per frame.
        MusicBox.NextStepTime = now + step;
    }
    if (++MusicBox.MusicStep >= 64) {
        MusicBox.MusicStep = 0;
        NextBlock();
    }

    const int length = int(MusicBox.ChordProgression.size());
    const int bar = MusicBox.MusicStep / 16 + (MusicBox.MusicBlock - 1) * 4;
    const int half = MusicBox.MusicStep / 8 + (MusicBox.MusicBlock - 1) * 8;
    const double chord = bar >= 0 && bar < length ? NoteRatio(static_cast<unsigned char>(MusicBox.ChordProgression[size_t(bar)])) : 0;
    int fill = 0;
    if (half >= 2 * length - 1) fill = 2;
    else if (bar >= length - 1) fill = 1;

    const double loud = VolumeShare(Config.Settings[Music], Config.Settings[Master]);
    const double spread = MusicBox.MusicPanSpread;
    for (int v = 0; v < 5; ++v) {
        const bool sounds = MusicBox.Muted[v] == 0 ||
                            (MusicBox.Muted[v] == 1 && MusicBox.NextMuted[v] == 0 &&
                             ((fill == 1 && MusicBox.LeadIn[v] == 1) || (fill == 2 && (MusicBox.LeadIn[v] == 1 || MusicBox.LeadIn[v] == 2))));
        if (!sounds) continue;
        const double value = MusicBox.StepGrid[v][MusicBox.MusicStep];
        if (v < 2) {
            const int d = int(value);
            if (d >= 1 && d <= 8) Trigger(v, v * 10 + d, v == 0 ? spread : -spread, 1, loud);
        } else if (value != 0) {
            const double rate = value * chord;
            if (rate == 0) continue;
            const int instrument = MusicBox.CurrentInstruments[v - 2];
            const double pan = v == 2 ? -spread : v == 4 ? spread : 0;
            Trigger(v, v * 10 + instrument, pan, rate, v == 4 ? loud / 2 : loud);
        }
    }
}

void StopMusic() {
    MusicBox.MusicPlaying = 0;
    // The voices' channels stay in their slots to be used again by the next song.
    for (int slot = 0; slot < 20; ++slot)
        if (Assets.ChannelTable[slot] != 0 && plat::ChannelPlaying(Assets.ChannelTable[slot])) plat::StopChannel(Assets.ChannelTable[slot]);
}

void SetMusicPan(double spread) { MusicBox.MusicPanSpread = spread; }

