// platform.h — every service the game and framework take from the machine.
//
// The window and display modes, the 2D renderer with its draw state, input,
// joysticks, the audio layer, files and folders, the clock and the calendar.
// Only the platform library includes SDL, libpng, vorbis or POSIX headers;
// everything else talks to the machine through the functions declared here.
// Handles (images, fonts, sounds, channels, files) are positive integers;
// 0 always means "none".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Windows virtual-key codes: the ones the program names (every other key is
// its number). Outside the namespace so every folder can name them plainly.
enum VirtualKey : int {
    KeyBackspace = 8,
    KeyTab = 9,
    KeyEnter = 13,
    KeyShift = 16,       // either Shift (held alongside KeyLeftShift / KeyRightShift)
    KeyControl = 17,     // either Control
    KeyAlt = 18,         // either Alt
    KeyEscape = 27,
    KeySpace = 32,
    KeyArrowLeft = 37,
    KeyArrowUp = 38,
    KeyArrowRight = 39,
    KeyArrowDown = 40,
    Key1 = 49,
    Key2 = 50,
    Key3 = 51,
    KeyC = 67,
    KeyV = 86,
    KeyX = 88,
    KeyZ = 90,
    KeyF1 = 112,
    KeyF2 = 113,
    KeyF3 = 114,
    KeyF4 = 115,
    KeyF11 = 122,
    KeyF12 = 123,
    KeyLeftShift = 160,
    KeyRightShift = 161,
    KeyLeftControl = 162,
    KeyRightControl = 163,
    KeyLeftAlt = 164,
    KeyRightAlt = 165,
};

namespace plat {

// ---------------------------------------------------------------- runtime

// Starts the runtime (video, audio, joysticks, events). False on failure.
bool Init();
// Shuts the runtime down (closes the display and the audio device).
void Shutdown();
// Folder that holds the running executable, ending in '/'.
std::string ExeDir();
// Tests move the program's folder elsewhere ("" restores the real one).
void SetExeDir(const std::string& dir);
// Ends the process with the given status. Tests install a hook instead.
[[noreturn]] void Exit(int code);
// Replaces what Exit does (the hook must not return; tests throw from it).
void SetExitHook(std::function<void(int)> hook);
// Memory in use by the program in bytes (0 when unknown).
int64_t MemoryInUse();

// ---------------------------------------------------------------- clock

// Clock source: the real one, or a test double installed with SetClock.
struct Clock {
    virtual ~Clock() = default;
    virtual uint32_t Millis() = 0;
    virtual void Sleep(int ms) = 0;
};
// Installs a clock (nullptr restores the real clock).
void SetClock(Clock* clock);
// Milliseconds since an arbitrary start; only grows (apart from wrap-around).
uint32_t Millis();
// Sleeps n milliseconds (and keeps the window responsive).
void Sleep(int ms);
// Local date/time formatted with strftime, e.g. "%d %b %Y" or "%H:%M:%S".
std::string DateText(const char* format);
// Seconds since the epoch, local broken-down parts.
struct LocalTime { int year, month, day, hour, minute, second; };
LocalTime Now();

// ---------------------------------------------------------------- display

struct DisplayMode { int width, height, depth, hz; };
// The display modes the machine offers, in the order it reports them.
std::vector<DisplayMode> ListModes();
// True when a mode of w x h at this depth exists at any refresh rate.
bool ModeExists(int w, int h, int depth);
// Tests replace the machine's mode list (nullptr restores it).
void SetFakeModes(const std::vector<DisplayMode>* modes);

// Renderer choices: 0 "OpenGL", 1 "DirectX 9", 2 "DirectX 7" as stored in
// the settings; behind them SDL's opengl, opengles2 and software drivers,
// falling back to whatever SDL offers.
// Opens a window (depth 0) or a full screen display (depth > 0).
bool OpenDisplay(int width, int height, int depth, int hz, int renderer);
void CloseDisplay();
bool DisplayOpen();
// Name of the SDL render driver actually in use ("" when closed).
std::string RendererName();
void SetCaption(const std::string& text);
// All drawing and pointer coordinates are in this virtual resolution.
void SetVirtualResolution(int w, int h);
// Real pixel size of the window's drawing area.
int OutputWidth();
int OutputHeight();
// Presents the back buffer (vsync: wait for the retrace).
void Present(bool vsync);
// Number of Present calls so far (scripted input counts frames by it).
uint64_t PresentCount();

// ---------------------------------------------------------------- draw state

enum Blend { BlendSolid = 0, BlendAlpha = 1, BlendShade = 2, BlendLight = 3 };
void SetClearColour(int r, int g, int b);
void Cls();
void SetColour(int r, int g, int b);
void GetColour(int& r, int& g, int& b);
void SetAlpha(float a);
float GetAlpha();
void SetBlend(int mode);
int GetBlend();
void SetScale(float sx, float sy);
void GetScale(float& sx, float& sy);
void SetRotation(float degrees);
float GetRotation();

// Shapes, in virtual coordinates, with the current colour, alpha, blend,
// scale and rotation. Rectangles and ovals turn about their top-left corner.
void DrawRect(float x, float y, float w, float h);
void DrawLine(float x1, float y1, float x2, float y2);
void DrawPlot(float x, float y);
void DrawOval(float x, float y, float w, float h);
// Primitives (shapes, image frames, texts) submitted to the renderer so far.
uint64_t DrawCalls();

// ---------------------------------------------------------------- images

enum ImageFlags { ImageMasked = 1, ImageFiltered = 2 };
// Loads a PNG as an animation strip of frames (frameW x frameH, frames in
// reading order); frameW 0 means one frame of the whole picture. The handle
// sits at the centre of each frame. 0 when the file is missing or broken.
int LoadImage(const std::string& path, int frameW, int frameH, int frames, int flags);
void FreeImage(int image);
int ImageWidth(int image);
int ImageHeight(int image);
// Draws a frame centred on (x, y), scaled and turned about that point.
void DrawImage(int image, float x, float y, int frame);
// A new one-frame image holding the back buffer (real pixels), centred handle.
int GrabBackBuffer();

// ---------------------------------------------------------------- pixels

// Reads the back buffer's real pixels as 32-bit ARGB, row by row.
bool ReadPixels(std::vector<uint32_t>& argb, int& w, int& h);
// Writes 32-bit ARGB pixels as a PNG file (level 0..9), replacing it as
// WriteFileAtomic does. True on success.
bool SavePng(const std::string& path, const std::vector<uint32_t>& argb, int w, int h, int level);

// ---------------------------------------------------------------- text

// Loads a TrueType font at a pixel size (anti-aliased). 0 on failure.
int LoadFont(const std::string& path, int pixelSize);
void FreeFont(int font);
// Selects the font for text (0 = the built-in font).
void SetFont(int font);
int GetFont();
// Text is 8-bit (Latin-1) character codes. Draws with the top-left at
// (x, y), scaled and turned about (x, y).
void DrawText(float x, float y, const std::string& text);
int TextWidth(const std::string& text);
int TextHeight(const std::string& text);
// Rendered-text cache: entries in use, and the texture bytes they hold.
int TextCacheSize();
int TextCacheBytesUsed();

// ---------------------------------------------------------------- input

// Keys are Windows virtual-key codes 1..255. Mouse buttons 1 left,
// 2 right, 3 middle.

struct InputState {
    bool keyHeld[256] = {};
    int keyHits[256] = {};
    bool mouseHeld[4] = {};
    int mouseHits[4] = {};
    std::vector<int> typed;      // character codes, oldest first
    float pointerX = 0, pointerY = 0;  // virtual coordinates
    bool closeRequested = false;
    void Press(int key) { if (key > 0 && key < 256) { if (!keyHeld[key]) ++keyHits[key]; keyHeld[key] = true; } }
    void Release(int key) { if (key > 0 && key < 256) keyHeld[key] = false; }
    void PressMouse(int b) { if (b > 0 && b < 4) { if (!mouseHeld[b]) ++mouseHits[b]; mouseHeld[b] = true; } }
    void ReleaseMouse(int b) { if (b > 0 && b < 4) mouseHeld[b] = false; }
};
// An input source feeds the state; the SDL one reads window events.
struct InputSource {
    virtual ~InputSource() = default;
    virtual void Poll(InputState& state) = 0;
};
// Installs an input source (nullptr restores the window's events).
void SetInputSource(InputSource* source);
// Reads pending input into the state (also done by Present and Sleep).
void PollInput();
// The current state (tests may also poke it directly).
InputState& Input();
bool KeyDown(int key);
// Times the key went down since the last KeyHit for it (then reset).
int KeyHit(int key);
// Next typed character code, or 0 when none is queued.
int GetChar();
bool MouseDown(int button);
int MouseHit(int button);
float PointerX();
float PointerY();
void MovePointer(float x, float y);
void ShowPointer(bool show);
// True when the window was asked to close since the last call.
bool CloseRequested();
// Forgets all held keys, hits and typed characters.
void FlushInput();
// Windows virtual-key code of a keyboard scancode (a USB HID usage, as SDL
// numbers them) on a US layout; 0 when the key has none.
int VirtualKeyOfScancode(int scancode);

// ---------------------------------------------------------------- joysticks

// Axes: 0 X, 1 Y, 2 Z, 3 R, 4 U, 5 V as reals -1..1. Hat: -1 centred, or
// the direction as a fraction of a clockwise turn from up. Ports from 0.
struct JoystickSource {
    virtual ~JoystickSource() = default;
    virtual int Count() = 0;
    virtual std::string Name(int port) = 0;
    virtual int ButtonCount(int port) = 0;
    virtual bool Button(int port, int button) = 0;
    virtual float Axis(int port, int axis) = 0;
    virtual float Hat(int port) = 0;
};
// Installs a joystick source (nullptr restores the machine's joysticks).
void SetJoystickSource(JoystickSource* source);
int JoyCount();
std::string JoyName(int port);
int JoyButtonCount(int port);
bool JoyButton(int port, int button);
float JoyAxis(int port, int axis);
float JoyHat(int port);

// ---------------------------------------------------------------- audio

// The audio layer's driver names, in its order.
std::vector<std::string> AudioDrivers();
// Tests replace the driver list (nullptr restores it).
void SetFakeAudioDrivers(const std::vector<std::string>* names);
// True when a driver of that name exists (case-insensitive).
bool AudioDriverExists(const std::string& name);
// Whether an OpenAL runtime is installed (this audio layer does not use one).
bool OpenALInstalled();
// Makes the named driver the one the audio device opens on.
bool SetAudioDriver(const std::string& name);
// Name of the driver the device is open on ("" before the first sound).
std::string ActiveAudioDriver();
// Loads a WAV or OGG file as a non-looping sound. 0 when missing or broken.
int LoadSound(const std::string& path);
void FreeSound(int sound);
// Length of a sound in sample frames, and its sample rate.
int64_t SoundFrames(int sound);
int SoundRate(int sound);
// A new channel (0 on failure).
int AllocChannel();
// Attaches the sound to the channel at its start, paused.
void CueSound(int sound, int channel);
void SetChannelVolume(int channel, float volume);   // 0..1
void SetChannelPan(int channel, float pan);         // -1 left .. 1 right
void SetChannelRate(int channel, float rate);       // 1 = as recorded
void ResumeChannel(int channel);
void StopChannel(int channel);
bool ChannelPlaying(int channel);
// Offline rendering for tests and benchmarks: when the device is not open,
// mixes the next frames (stereo, interleaved, 44100 Hz) into out.
void RenderAudio(float* out, int frames);
// Keeps the audio device closed (mixing only through RenderAudio).
void SetAudioOffline(bool offline);

// ---------------------------------------------------------------- files

// Changes the current folder by a path relative to it (or absolute).
// Folders are followed by name: after entering a folder that is a link,
// "../" returns to the folder holding the link. Relative paths given to the
// functions below are taken the same way.
bool ChangeDir(const std::string& path);
// The current folder, absolute, ending in '/'.
std::string CurrentDir();
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
bool DeleteFile(const std::string& path);
// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes);
// Replaces a file atomically: the bytes go to a new file beside it under a
// unique name ".<name>.XXXXXX.tmp" (created exclusively, never through a
// link), which takes the old file's permissions, is flushed to disk and
// renamed over the old file; the folder is flushed too. Holds the folder's
// lock meanwhile. False (and nothing changed) on failure.
bool WriteFileAtomic(const std::string& path, const std::string& bytes);
// Tests fix the six-character tags of the next temporary names, in order
// (nullptr: random again).
void SetTempTags(const std::vector<std::string>* tags);
// True for a name WriteFileAtomic gives its temporary files.
bool IsTempName(const std::string& name);
// Removes the temporary files a run that died mid-save left in a folder
// (regular files with such names; under the folder's lock). Returns how many.
int RemoveTempLeftovers(const std::string& folder);
// An advisory lock (flock) on a folder, shared by every copy of the program
// on the machine: waits up to 5 s for it. Nested calls of this process on
// the same folder share the lock. 0 when it could not be had.
int LockFolder(const std::string& folder);
void UnlockFolder(int lock);
// Buffered output files (the debug log): a fresh file replaces whatever is
// at the name (a link there is replaced, not followed).
int OpenWriteFile(const std::string& path);
void WriteToFile(int file, const std::string& bytes);
void FlushFile(int file);
void CloseFile(int file);

}  // namespace plat
