// mixer.h — the audio layer's own software mixer and sound decoders.
//
// Plain C++ with no SDL: the SDL back end (platform/sdl/audio.cpp) feeds the
// mixer's output to the audio device from its callback under the device
// lock, and tests and benchmarks call it directly. Not thread-safe by
// itself: the caller serialises access. OGG decoding uses vorbisfile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// Decoded audio: interleaved float samples in -1..1, one or two channels.
struct SoundData {
    int rate = 44100;            // sample frames per second
    int channels = 1;            // 1 mono, 2 stereo (left first)
    std::vector<float> samples;  // frames * channels values
    int64_t Frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
};

// Decodes a RIFF WAVE file (PCM 8/16/24/32-bit or 32-bit float, mono or
// stereo, any rate). False for anything else or a damaged file.
bool DecodeWav(const std::string& bytes, SoundData& out);
// Decodes an Ogg Vorbis file (mono or stereo). False when it cannot.
bool DecodeOgg(const std::string& bytes, SoundData& out);
// Decodes by content: WAV or Ogg Vorbis.
bool DecodeSound(const std::string& bytes, SoundData& out);

// Channel gains for a pan position p (-1 left .. 1 right): a constant-power
// law, so p = -1 gives (1, 0), p = 0 gives (0.707, 0.707), p = 1 gives (0, 1).
void PanGains(float p, float& left, float& right);

// Mixes any number of channels, each playing one sound at its own volume,
// pan and rate (pitch and speed together, 4-point interpolation), into a
// stereo stream at the output rate.
class Mixer {
public:
    explicit Mixer(int outputRate = 44100);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Output sample rate (frames per second); changing it keeps every channel.
    void SetOutputRate(int rate);
    int OutputRate() const { return outRate_; }
    // Takes a decoded sound and answers its handle (0 when it holds no audio).
    int AddSound(const SoundData& data);
    // Forgets a sound handle; channels already playing it play on to its end.
    void FreeSound(int sound);
    // Length in frames and rate of a sound (0 and 0 for an unknown handle).
    int64_t SoundFrames(int sound) const;
    int SoundRate(int sound) const;
    // A new, idle channel handle.
    int AllocChannel();
    // Attaches a sound to a channel at its start, paused (sound 0 detaches).
    void Cue(int sound, int channel);
    void SetVolume(int channel, float volume);  // clamped to 0..1
    void SetPan(int channel, float pan);        // clamped to -1..1
    void SetRate(int channel, float rate);      // clamped to 1/64..64
    // Unpauses a cued channel.
    void Resume(int channel);
    // Stops a channel and detaches its sound (which fades out over ~4 ms).
    void Stop(int channel);
    // True while a sound is attached and has not reached its end (paused counts).
    bool Playing(int channel) const;
    // Frames into its sound a channel has played (fractional).
    double Position(int channel) const;
    // Writes the next frames of the mix, stereo interleaved, clipped to -1..1.
    void Mix(float* out, int frames);
    // Moves time on by frames without producing sound (a device-less back end).
    void Advance(int64_t frames);
    // Number of channels sounding now (unpaused, not finished).
    int ActiveVoices() const;
    // Forgets every sound and channel.
    void Clear();

private:
    struct Sound;
    struct Channel;
    struct Tail;
    void StartTail(Channel& c);
    void Deactivate(int channel);
    int outRate_;
    std::vector<std::shared_ptr<const Sound>> sounds_;  // index = handle - 1 (null once freed)
    std::vector<Channel> channels_;                     // index = handle - 1
    std::vector<int> active_;                           // channel handles that are unpaused
    std::vector<Tail> tails_;                           // stopped voices fading out
};

}  // namespace plat
