// audio.cpp — the audio layer over SDL: drivers, the device and channels.
//
// Sounds and channels live in the software mixer (platform/mixer.h), fed to
// SDL's device from its callback under the device lock; the device opens
// with the first sound. With no usable device a null back end runs channels
// on the program's clock; offline (tests) only RenderAudio moves them.
#include <algorithm>

#include "platform/mixer.h"
#include "platform/platform.h"
#include "platform/sdl/internal.h"

namespace plat {

namespace {
constexpr int OfflineRate = 44100;
constexpr int DeviceFrames = 1024;  // frames per callback (~23 ms)

const std::vector<std::string>* FakeDrivers = nullptr;
std::string WantedDriver;   // the driver the program chose ("" = SDL's default)
std::string ActiveDriver;   // the driver the device is open on
Mixer TheMixer(OfflineRate);
SDL_AudioDeviceID Device = 0;
bool SubsystemUp = false;   // we started SDL's audio subsystem
bool OpenTried = false;     // the device was opened or found unusable
bool Offline = false;       // tests: never open a device
uint32_t NullClock = 0;     // null back end: program time already accounted for

// Holds the device lock (when a device is open) for one change to the mixer.
struct Lock {
    Lock() { if (Device) SDL_LockAudioDevice(Device); }
    ~Lock() { if (Device) SDL_UnlockAudioDevice(Device); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

void Callback(void*, Uint8* stream, int len) {
    TheMixer.Mix(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

void CloseDevice() {
    if (Device) SDL_CloseAudioDevice(Device);
    Device = 0;
    if (SubsystemUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SubsystemUp = false;
    ActiveDriver.clear();
    TheMixer.SetOutputRate(OfflineRate);
}

// While the device is probed, libasound's own reports of a missing sound
// card (printed on stderr) are held back: no device is an expected outcome.
struct QuietAlsa {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using Setter = int (*)(Handler);
    static void Drop(const char*, int, const char*, int, const char*, ...) {}
    void* lib = SDL_LoadObject("libasound.so.2");
    Setter set = lib ? reinterpret_cast<Setter>(SDL_LoadFunction(lib, "snd_lib_error_set_handler")) : nullptr;
    QuietAlsa() {
        if (set) set(Drop);
        SDL_ClearError();
    }
    ~QuietAlsa() {
        if (set) set(nullptr);
        if (lib) SDL_UnloadObject(lib);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;
};

// Starts SDL's audio on the wanted driver, else on its default one.
bool StartSubsystem() {
    if (!WantedDriver.empty()) {
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, WantedDriver.c_str(), SDL_HINT_NORMAL);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Opens the device the first time a sound starts; otherwise the null back end.
void EnsureDevice() {
    if (OpenTried || Offline) return;
    OpenTried = true;
    NullClock = Millis();
    QuietAlsa quiet;
    if (!StartSubsystem()) return;
    SubsystemUp = true;
    const char* name = SDL_GetCurrentAudioDriver();
    const std::string driver = name ? name : "";
    if (driver.empty() || driver == "dummy" || driver == "disk") {  // nothing to hear: null back end
        CloseDevice();
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = OfflineRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = DeviceFrames;
    want.callback = Callback;
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!Device) {
        CloseDevice();
        return;
    }
    TheMixer.SetOutputRate(have.freq);  // the callback is still paused
    ActiveDriver = driver;
    SDL_PauseAudioDevice(Device, 0);
}

// The null back end moves channels on by the program time that has passed.
void CatchUp() {
    if (Device || Offline || !OpenTried) return;
    const uint32_t now = Millis();
    const uint32_t ms = now - NullClock;
    NullClock = now;
    TheMixer.Advance(int64_t(ms) * TheMixer.OutputRate() / 1000);
}
}  // namespace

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

bool SetAudioDriver(const std::string& name) {
    if (!name.empty() && !AudioDriverExists(name)) return false;
    if (name != WantedDriver) {
        CatchUp();
        WantedDriver = name;
        if (Device) CloseDevice();  // reopens on the new driver with the next sound
        OpenTried = false;
    }
    return true;
}

std::string ActiveAudioDriver() { return ActiveDriver; }

int LoadSound(const std::string& path) {
    std::string bytes;
    SoundData data;
    if (!ReadFile(path, bytes) || !DecodeSound(bytes, data)) return 0;
    Lock lock;
    return TheMixer.AddSound(data);
}

void FreeSound(int sound) {
    Lock lock;
    TheMixer.FreeSound(sound);
}

int64_t SoundFrames(int sound) {
    Lock lock;
    return TheMixer.SoundFrames(sound);
}

int SoundRate(int sound) {
    Lock lock;
    return TheMixer.SoundRate(sound);
}

int AllocChannel() {
    Lock lock;
    return TheMixer.AllocChannel();
}

void CueSound(int sound, int channel) {
    CatchUp();
    Lock lock;
    TheMixer.Cue(sound, channel);
}

void SetChannelVolume(int channel, float volume) {
    Lock lock;
    TheMixer.SetVolume(channel, volume);
}

void SetChannelPan(int channel, float pan) {
    Lock lock;
    TheMixer.SetPan(channel, pan);
}

void SetChannelRate(int channel, float rate) {
    CatchUp();
    Lock lock;
    TheMixer.SetRate(channel, rate);
}

void ResumeChannel(int channel) {
    EnsureDevice();
    CatchUp();
    Lock lock;
    TheMixer.Resume(channel);
}

void StopChannel(int channel) {
    CatchUp();
    Lock lock;
    TheMixer.Stop(channel);
}

bool ChannelPlaying(int channel) {
    CatchUp();
    Lock lock;
    return TheMixer.Playing(channel);
}

void RenderAudio(float* out, int frames) {
    if (frames <= 0) return;
    if (Device) {  // the device owns the mix
        std::fill(out, out + 2 * size_t(frames), 0.f);
        return;
    }
    CatchUp();
    TheMixer.Mix(out, frames);
}

void SetAudioOffline(bool offline) {
    if (offline == Offline) return;
    CatchUp();
    if (offline) CloseDevice();
    Offline = offline;
    OpenTried = false;
}

void CloseAudio() {
    CloseDevice();
    TheMixer.Clear();
    OpenTried = false;
}

}  // namespace plat
