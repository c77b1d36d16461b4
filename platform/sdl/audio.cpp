// audio.cpp — the audio layer: driver list and channels (mixer to come).
#include <algorithm>

#include "platform/platform.h"
#include "platform/sdl/internal.h"

namespace plat {

static const std::vector<std::string>* FakeDrivers = nullptr;
static std::string WantedDriver;

void SetFakeAudioDrivers(const std::vector<std::string>* names) { FakeDrivers = names; }

std::vector<std::string> AudioDrivers() {
    if (FakeDrivers) return *FakeDrivers;
    std::vector<std::string> out;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) out.push_back(SDL_GetAudioDriver(i));
    return out;
}

bool AudioDriverExists(const std::string& name) {
    for (const std::string& d : AudioDrivers())
        if (SDL_strcasecmp(d.c_str(), name.c_str()) == 0) return true;
    return false;
}

bool OpenALInstalled() { return false; }
bool SetAudioDriver(const std::string& name) { WantedDriver = name; return true; }
std::string ActiveAudioDriver() { return ""; }
int LoadSound(const std::string&) { return 0; }
void FreeSound(int) {}
int64_t SoundFrames(int) { return 0; }
int SoundRate(int) { return 44100; }
int AllocChannel() { return 0; }
void CueSound(int, int) {}
void SetChannelVolume(int, float) {}
void SetChannelPan(int, float) {}
void SetChannelRate(int, float) {}
void ResumeChannel(int) {}
void StopChannel(int) {}
bool ChannelPlaying(int) { return false; }
void RenderAudio(float* out, int frames) { std::fill(out, out + 2 * frames, 0.f); }
void SetAudioOffline(bool) {}
void CloseAudio() {}

}  // namespace plat
