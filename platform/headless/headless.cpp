// headless.cpp — the platform without a machine: no window, no SDL, no
// sound device. Drawing and sound calls do nothing, images and fonts load
// as nothing, there are no joysticks and no display modes; the clock, the
// calendar, files, sockets and the input state are real, shared with the
// SDL back end (process.cpp, files.cpp, net.cpp, input_state.cpp).
// Programs that only simulate the game (the replay verifier, the score
// server) link it instead of the SDL back end.
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"

namespace plat {

// ---------------------------------------------------------------- runtime

static ExitHandler* ExitHook = nullptr;
// When not empty, ExeDirOverride takes the place of the running program's own folder in ExeDir. A
// missing final '/' is added on each call, so "/srv/game" gives "/srv/game/".
static std::string ExeDirOverride;

bool Init() { return true; }
void Shutdown() {}
void SetExeDir(const std::string& dir) { ExeDirOverride = dir; }
// ExeDir reads the /proc/self/exe link. readlink adds no terminator, so only the n bytes it
// returned are used. A failed or empty read gives "./". Everything after the last '/' is cut, so
// "/opt/game/bin/run" gives "/opt/game/bin/".
std::string ExeDir() {
    if (!ExeDirOverride.empty()) return ExeDirOverride.back() == '/' ? ExeDirOverride : ExeDirOverride + "/";
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string dir(path, size_t(n));
    return dir.substr(0, dir.rfind('/') + 1);
}
void SetExitHandler(ExitHandler* handler) { ExitHook = handler; }
// The handler runs first, but std::exit follows in any case. If the handler returns, the process
// still ends with the same code.
void Exit(int code) {
    if (ExitHook) ExitHook->Exit(code);
    std::exit(code);
}

// ---------------------------------------------------------------- display

static const std::vector<DisplayMode>* FakeModes = nullptr;
// These only record what callers asked for. No window exists.
static bool Open = false, FullscreenOn = false;
static int VirtW = 1280, VirtH = 960;
static uint64_t Presents = 0;

std::vector<DisplayMode> ListModes() { return FakeModes ? *FakeModes : std::vector<DisplayMode>{}; }
void SetFakeModes(const std::vector<DisplayMode>* modes) { FakeModes = modes; }
int DesktopDepth() { return 32; }
// OpenDisplay always succeeds. Any positive depth counts as full screen: 32 makes Fullscreen()
// true, and 0 leaves it windowed.
bool OpenDisplay(int, int, int depth, int, int) {
    Open = true;
    FullscreenOn = depth > 0;
    return true;
}
void SetDisplayRefusal(DisplayRefusal*) {}
void SetFullscreen(bool on) { FullscreenOn = on; }
bool Fullscreen() { return FullscreenOn; }
void ResizeWindow(int, int) {}
void CloseDisplay() { Open = false; }
bool DisplayOpen() { return Open; }
// The name is empty until a display is opened and again after CloseDisplay.
std::string RendererName() { return Open ? "headless" : ""; }
void SetCaption(const std::string&) {}
bool SetWindowIcon(const std::string&) { return false; }
// OutputWidth and OutputHeight report whatever was set here, or 1280x960 if nothing was set.
void SetVirtualResolution(int w, int h) {
    VirtW = w;
    VirtH = h;
}
int OutputWidth() { return VirtW; }
int OutputHeight() { return VirtH; }
void SubmitFrame() {}
// Each Present runs one frame's input cycle. PollInput applies releases that a read has already
// seen, then takes new events. EndFrame then settles the remaining deferred releases, so
// frame-counted taps behave as they would with a window.
void Present(bool) {
    ++Presents;
    PollInput();
    Input().EndFrame();
}
uint64_t PresentCount() { return Presents; }

// ---------------------------------------------------------------- draw state

static int ColourR = 255, ColourG = 255, ColourB = 255, BlendMode = 1;
static float Alpha = 1, ScaleX = 1, ScaleY = 1, Rotation = 0;
static int FontNow = 0;

void SetClearColour(int, int, int) {}
void Cls() {}
void SetColour(int r, int g, int b) {
    ColourR = r;
    ColourG = g;
    ColourB = b;
}
void GetColour(int& r, int& g, int& b) {
    r = ColourR;
    g = ColourG;
    b = ColourB;
}
void SetAlpha(float a) { Alpha = a; }
float GetAlpha() { return Alpha; }
void SetBlend(int mode) { BlendMode = mode; }
int GetBlend() { return BlendMode; }
void SetScale(float sx, float sy) {
    ScaleX = sx;
    ScaleY = sy;
}
void GetScale(float& sx, float& sy) {
    sx = ScaleX;
    sy = ScaleY;
}
void SetRotation(float degrees) { Rotation = degrees; }
float GetRotation() { return Rotation; }
void DrawRect(float, float, float, float) {}
void DrawLine(float, float, float, float) {}
void DrawOval(float, float, float, float) {}
uint64_t DrawCalls() { return 0; }

// ---------------------------------------------------------------- images, pixels, text

int LoadImage(const std::string&, int, int, int, int) { return 0; }
void FreeImage(int) {}
int ImageWidth(int) { return 0; }
int ImageHeight(int) { return 0; }
void DrawImage(int, float, float, int) {}
int GrabBackBuffer() { return 0; }
// ReadPixels empties its outputs and fails, so a caller never sees stale pixels.
bool ReadPixels(std::vector<uint32_t>& argb, int& w, int& h) {
    argb.clear();
    w = h = 0;
    return false;
}
bool SavePng(const std::string&, const std::vector<uint32_t>&, int, int, int) { return false; }
int LoadFont(const std::string&, int) { return 0; }
void FreeFont(int) {}
void SetFont(int font) { FontNow = font; }
int GetFont() { return FontNow; }
void DrawText(float, float, const std::string&) {}
// Text is measured at 8 per byte and 16 high, so "Score" gives 40. A multi-byte character counts
// once per byte.
int TextWidth(const std::string& text) { return int(text.size()) * 8; }
int TextHeight(const std::string&) { return 16; }
int TextCacheSize() { return 0; }
int TextCacheBytesUsed() { return 0; }

// ---------------------------------------------------------------- input

static InputState State;
static InputSource* Source = nullptr;

void SetInputSource(InputSource* source) { Source = source; }
// LetGoRead comes before the source's poll, so releases already seen take effect before this
// poll's presses arrive. With no source set, only that step happens.
void PollInput() {
    State.LetGoRead();
    if (Source) Source->Poll(State);
}
InputState& Input() { return State; }
void MovePointer(float x, float y) {
    State.pointerX = x;
    State.pointerY = y;
}
void ShowPointer(bool) {}
int VirtualKeyOfScancode(int) { return 0; }

// ---------------------------------------------------------------- joysticks

static JoystickSource* Pads = nullptr;

void SetJoystickSource(JoystickSource* source) { Pads = source; }
int JoyCount() { return Pads ? Pads->Count() : 0; }
bool JoyAttached(int port) { return Pads && Pads->Attached(port); }
std::string JoyIdentity(int port) { return Pads ? Pads->Identity(port) : ""; }
uint64_t JoyChanges() { return Pads ? Pads->Changes() : 0; }
std::string JoyName(int port) { return Pads ? Pads->Name(port) : ""; }
int JoyButtonCount(int port) { return Pads ? Pads->ButtonCount(port) : 0; }
bool JoyButton(int port, int button) { return Pads && Pads->Button(port, button); }
float JoyAxis(int port, int axis) { return Pads ? Pads->Axis(port, axis) : 0; }
float JoyHat(int port) { return Pads ? Pads->Hat(port) : -1; }

// ---------------------------------------------------------------- audio

static const std::vector<std::string>* FakeDrivers = nullptr;
static std::string Driver;

std::vector<std::string> AudioDrivers() { return FakeDrivers ? *FakeDrivers : std::vector<std::string>{}; }
void SetFakeAudioDrivers(const std::vector<std::string>* names) { FakeDrivers = names; }
bool AudioDriverExists(const std::string&) { return false; }
bool OpenALInstalled() { return false; }
// SetAudioDriver keeps the name but always reports failure, and ActiveAudioDriver stays empty.
bool SetAudioDriver(const std::string& name) {
    Driver = name;
    return false;
}
std::string ActiveAudioDriver() { return ""; }
int LoadSound(const std::string&) { return 0; }
void FreeSound(int) {}
int64_t SoundFrames(int) { return 0; }
int SoundRate(int) { return 0; }
int AllocChannel() { return 0; }
void CueSound(int, int) {}
void SetChannelVolume(int, float) {}
void SetChannelPan(int, float) {}
void SetChannelRate(int, float) {}
void ResumeChannel(int) {}
void StopChannel(int) {}
bool ChannelPlaying(int) { return false; }
// RenderAudio writes silence as two floats per frame, so 512 frames zero 1024 values. The out
// buffer must hold that many.
void RenderAudio(float* out, int frames) {
    for (int i = 0; i < 2 * frames; ++i) out[i] = 0;
}
void SetAudioOffline(bool) {}

}  // namespace plat
