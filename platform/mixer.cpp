// mixer.cpp — the software mixer: channels, resampling, pan and volume.
//
// Each voice steps through its sound at rate x (sound rate / output rate),
// reads between samples by 4-point Hermite interpolation and adds into the
// stereo mix through a 2x2 gain matrix. Gain changes are ramped and stopped
// voices fade out, so neither clicks. Depends only on mixer.h.
#include "platform/mixer.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {
constexpr int Lead = 1;           // zero frames stored before a sound (for the interpolator)
constexpr int Trail = 3;          // and after it
constexpr int RampFrames = 64;    // gain change ramp while sounding (~1.5 ms)
constexpr int FadeFrames = 192;   // fade-out of a stopped voice (~4 ms)
constexpr size_t MaxTails = 64;   // stopped voices fading at once

float ClampOr(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;  // below the range, or not a number
    return v > hi ? hi : v;
}

inline float Hermite(float ym1, float y0, float y1, float y2, float x) {
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.f * y1 - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * x + c2) * x + c1) * x + y0;
}
}  // namespace

struct Mixer::Sound {
    int rate = 44100;
    int channels = 1;
    int64_t frames = 0;
    std::vector<float> data;  // Lead zero frames, the sound, Trail zero frames
};

struct Mixer::Channel {
    std::shared_ptr<const Sound> sound;  // kept alive while attached, even once freed
    double pos = 0;            // frames into the sound
    float volume = 1, pan = 0, rate = 1;
    bool paused = true;
    bool listed = false;       // in active_
    bool fresh = true;         // gains jump to their target on the first mix
    float gain[4] = {0, 0, 0, 0};  // current L->L, L->R, R->L, R->R (mono uses the first two)
};

struct Mixer::Tail {
    std::shared_ptr<const Sound> sound;
    double pos = 0, step = 1;
    float gain[4] = {0, 0, 0, 0};
    int left = FadeFrames;
};

void PanGains(float p, float& left, float& right) {
    p = ClampOr(p, -1.f, 1.f);
    const double a = (double(p) + 1.0) * 0.78539816339744831;  // 0 .. pi/2
    left = p >= 1.f ? 0.f : float(std::cos(a));
    right = p <= -1.f ? 0.f : float(std::sin(a));
}

// Target gain matrix of a channel: its volume and pan. A stereo sound keeps
// its image at pan 0; panning moves the far side's channel over until both
// sit at the same side at -1 or 1.
static void TargetGains(float volume, float pan, int channels, float g[4]) {
    if (channels == 1) {
        PanGains(pan, g[0], g[1]);
        g[2] = g[3] = 0;
    } else {
        const float posL = pan <= 0 ? -1.f : -1.f + 2.f * pan;
        const float posR = pan >= 0 ? 1.f : 1.f + 2.f * pan;
        PanGains(posL, g[0], g[1]);
        PanGains(posR, g[2], g[3]);
    }
    for (int i = 0; i < 4; ++i) g[i] *= volume;
}

// Adds count frames of one voice into out, gains moving by dg per frame for
// the first rampCount frames. Returns false when the sound ran out.
template <int CH>
static bool RenderVoice(const float* data, int64_t frames, double& pos, double step, float g[4],
                        const float dg[4], int rampCount, float* out, int count) {
    const double end = double(frames);
    for (int i = 0; i < count; ++i) {
        if (pos >= end) return false;
        const int64_t idx = int64_t(pos);
        const float x = float(pos - double(idx));
        const float* p = data + (idx + Lead - 1) * CH;
        if (i < rampCount)
            for (int k = 0; k < 4; ++k) g[k] += dg[k];
        if (CH == 1) {
            const float s = Hermite(p[0], p[1], p[2], p[3], x);
            out[2 * i] += s * g[0];
            out[2 * i + 1] += s * g[1];
        } else {
            const float l = Hermite(p[0], p[2], p[4], p[6], x);
            const float r = Hermite(p[1], p[3], p[5], p[7], x);
            out[2 * i] += l * g[0] + r * g[2];
            out[2 * i + 1] += l * g[1] + r * g[3];
        }
        pos += step;
    }
    return pos < end;
}

Mixer::Mixer(int outputRate) : outRate_(outputRate > 0 ? outputRate : 44100) {}
Mixer::~Mixer() = default;

void Mixer::SetOutputRate(int rate) {
    if (rate > 0) outRate_ = rate;
}

int Mixer::AddSound(const SoundData& d) {
    if (d.channels < 1 || d.channels > 2 || d.rate <= 0 || d.Frames() <= 0) return 0;
    auto s = std::make_shared<Sound>();
    s->rate = d.rate;
    s->channels = d.channels;
    s->frames = d.Frames();
    s->data.assign(size_t((s->frames + Lead + Trail) * d.channels), 0.f);
    std::copy(d.samples.begin(), d.samples.begin() + s->frames * d.channels, s->data.begin() + Lead * d.channels);
    sounds_.push_back(std::move(s));
    return int(sounds_.size());
}

void Mixer::FreeSound(int sound) {
    if (sound >= 1 && sound <= int(sounds_.size())) sounds_[size_t(sound - 1)].reset();
}

int64_t Mixer::SoundFrames(int sound) const {
    if (sound < 1 || sound > int(sounds_.size()) || !sounds_[size_t(sound - 1)]) return 0;
    return sounds_[size_t(sound - 1)]->frames;
}

int Mixer::SoundRate(int sound) const {
    if (sound < 1 || sound > int(sounds_.size()) || !sounds_[size_t(sound - 1)]) return 0;
    return sounds_[size_t(sound - 1)]->rate;
}

int Mixer::AllocChannel() {
    channels_.emplace_back();
    return int(channels_.size());
}

void Mixer::Deactivate(int channel) {
    Channel& c = channels_[size_t(channel - 1)];
    if (!c.listed) return;
    c.listed = false;
    active_.erase(std::find(active_.begin(), active_.end(), channel));
}

void Mixer::StartTail(Channel& c) {
    if (!c.listed || c.fresh || !c.sound) return;  // silent so far: nothing to fade
    const Sound& s = *c.sound;
    if (c.pos >= double(s.frames)) return;
    if (tails_.size() >= MaxTails) tails_.erase(tails_.begin());
    Tail t;
    t.sound = c.sound;
    t.pos = c.pos;
    t.step = double(c.rate) * s.rate / outRate_;
    std::copy(c.gain, c.gain + 4, t.gain);
    tails_.push_back(t);
}

void Mixer::Cue(int sound, int channel) {
    if (channel < 1 || channel > int(channels_.size())) return;
    Channel& c = channels_[size_t(channel - 1)];
    StartTail(c);
    Deactivate(channel);
    const bool known = sound >= 1 && sound <= int(sounds_.size());
    c.sound = known ? sounds_[size_t(sound - 1)] : nullptr;
    c.pos = 0;
    c.paused = true;
    c.fresh = true;
}

void Mixer::SetVolume(int channel, float volume) {
    if (channel >= 1 && channel <= int(channels_.size())) channels_[size_t(channel - 1)].volume = ClampOr(volume, 0.f, 1.f);
}

void Mixer::SetPan(int channel, float pan) {
    if (channel >= 1 && channel <= int(channels_.size())) channels_[size_t(channel - 1)].pan = ClampOr(pan, -1.f, 1.f);
}

void Mixer::SetRate(int channel, float rate) {
    if (channel >= 1 && channel <= int(channels_.size()))
        channels_[size_t(channel - 1)].rate = ClampOr(rate, 1.f / 64, 64.f);
}

void Mixer::Resume(int channel) {
    if (!Playing(channel)) return;
    Channel& c = channels_[size_t(channel - 1)];
    c.paused = false;
    if (!c.listed) {
        c.listed = true;
        active_.push_back(channel);
    }
}

void Mixer::Stop(int channel) {
    if (channel < 1 || channel > int(channels_.size())) return;
    Channel& c = channels_[size_t(channel - 1)];
    StartTail(c);
    Deactivate(channel);
    c.sound.reset();
    c.pos = 0;
    c.paused = true;
}

bool Mixer::Playing(int channel) const {
    if (channel < 1 || channel > int(channels_.size())) return false;
    const Channel& c = channels_[size_t(channel - 1)];
    return c.sound && c.pos < double(c.sound->frames);
}

double Mixer::Position(int channel) const {
    if (channel < 1 || channel > int(channels_.size())) return 0;
    return channels_[size_t(channel - 1)].pos;
}

int Mixer::ActiveVoices() const { return int(active_.size()); }

void Mixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * size_t(frames), 0.f);
    size_t keep = 0;
    for (size_t a = 0; a < active_.size(); ++a) {
        const int handle = active_[a];
        Channel& c = channels_[size_t(handle - 1)];
        const Sound& s = *c.sound;
        float target[4];
        TargetGains(c.volume, c.pan, s.channels, target);
        float dg[4] = {0, 0, 0, 0};
        int ramp = 0;
        if (c.fresh) {
            std::copy(target, target + 4, c.gain);
            c.fresh = false;
        } else if (!std::equal(target, target + 4, c.gain)) {
            ramp = std::min(RampFrames, frames);
            for (int k = 0; k < 4; ++k) dg[k] = (target[k] - c.gain[k]) / float(ramp);
        }
        const double step = double(c.rate) * s.rate / outRate_;
        const bool more = s.channels == 1
                              ? RenderVoice<1>(s.data.data(), s.frames, c.pos, step, c.gain, dg, ramp, out, frames)
                              : RenderVoice<2>(s.data.data(), s.frames, c.pos, step, c.gain, dg, ramp, out, frames);
        if (ramp > 0) std::copy(target, target + 4, c.gain);  // no drift from the sums
        if (more) {
            active_[keep++] = handle;
        } else {
            c.listed = false;
            c.pos = double(s.frames);
        }
    }
    active_.resize(keep);

    for (size_t t = 0; t < tails_.size();) {
        Tail& v = tails_[t];
        const Sound& s = *v.sound;
        const int n = std::min(v.left, frames);
        float dg[4];
        for (int k = 0; k < 4; ++k) dg[k] = -v.gain[k] / float(v.left);
        const bool more = s.channels == 1 ? RenderVoice<1>(s.data.data(), s.frames, v.pos, v.step, v.gain, dg, n, out, n)
                                          : RenderVoice<2>(s.data.data(), s.frames, v.pos, v.step, v.gain, dg, n, out, n);
        v.left -= n;
        if (!more || v.left <= 0) tails_.erase(tails_.begin() + long(t));
        else ++t;
    }

    for (size_t i = 0; i < 2 * size_t(frames); ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

void Mixer::Advance(int64_t frames) {
    if (frames <= 0) return;
    size_t keep = 0;
    for (size_t a = 0; a < active_.size(); ++a) {
        Channel& c = channels_[size_t(active_[a] - 1)];
        const Sound& s = *c.sound;
        c.pos += double(c.rate) * s.rate / outRate_ * double(frames);
        if (c.pos < double(s.frames)) {
            active_[keep++] = active_[a];
        } else {
            c.listed = false;
            c.pos = double(s.frames);
        }
    }
    active_.resize(keep);
    tails_.clear();
}

void Mixer::Clear() {
    sounds_.clear();
    channels_.clear();
    active_.clear();
    tails_.clear();
}

}  // namespace plat
