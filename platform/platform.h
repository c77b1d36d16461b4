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
#include <string>
#include <vector>

// Windows virtual-key codes: the ones the program names (every other key is
// its number). Outside the namespace so every folder can name them plainly.
enum VirtualKey : int {
    KeyBackspace = 8,
    KeyTab = 9,
    KeyEnter = 13,       // also the number pad's Enter
    KeyShift = 16,       // either Shift (held alongside KeyLeftShift / KeyRightShift)
    KeyControl = 17,     // either Control
    KeyAlt = 18,         // either Alt
    KeyEscape = 27,
    KeySpace = 32,
    KeyPageUp = 33,
    KeyPageDown = 34,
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
// Ends the process with the given status, or hands it to the installed
// exit handler (tests).
[[noreturn]] void Exit(int code);
// What Exit does instead of ending the process: a test double installed
// with SetExitHandler.
struct ExitHandler {
    virtual ~ExitHandler() = default;
    virtual void Exit(int code) = 0;  // must not return (tests throw from it)
};
// Installs an exit handler (nullptr restores the real exit).
void SetExitHandler(ExitHandler* handler);
// Memory in use by the program in bytes (0 when unknown).
int64_t MemoryInUse();
// True when standard error is a terminal (progress lines are for people).
bool ErrorStreamIsTerminal();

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
// Tests replace the machine's mode list (nullptr restores it).
void SetFakeModes(const std::vector<DisplayMode>* modes);

// Renderer choices: 0 "OpenGL", 1 "DirectX 9", 2 "DirectX 7" as stored in
// the settings; behind them SDL's opengl, opengles2 and software drivers,
// falling back to whatever SDL offers.
// Bits per pixel of the desktop's own mode (what full screen runs at).
int DesktopDepth();
// Opens a resizable window of width x height (depth 0), or full screen
// (depth > 0): a borderless window over the whole desktop at the desktop's
// own mode; the monitor's mode is never changed. Where no window manager
// makes the window full screen (a bare X server), it is placed and sized
// over the display itself. Either way the picture is scaled to the window's
// drawing area with its aspect ratio kept.
bool OpenDisplay(int width, int height, int depth, int hz, int renderer);
// Requests OpenDisplay fails for on top of the machine's own refusals: a
// test double installed with SetDisplayRefusal.
struct DisplayRefusal {
    virtual ~DisplayRefusal() = default;
    virtual bool Refuse(int width, int height, int depth, int renderer) = 0;
};
// Installs a refusal (nullptr restores the machine's own answer).
void SetDisplayRefusal(DisplayRefusal* refusal);
// Switches the open display between window and full screen in place.
void SetFullscreen(bool on);
bool Fullscreen();
// Sets the window's size in points, as dragging its edge would.
void ResizeWindow(int width, int height);
void CloseDisplay();
bool DisplayOpen();
// Name of the SDL render driver actually in use ("" when closed).
std::string RendererName();
void SetCaption(const std::string& text);
// The picture the desktop shows for the window (a PNG; kept for every
// display opened later). False when it cannot be read.
bool SetWindowIcon(const std::string& pngPath);
// All drawing and pointer coordinates are in this virtual resolution.
void SetVirtualResolution(int w, int h);
// Real pixel size of the picture (the virtual screen drawn at the window's
// scale; the window's drawing area less any black bars round it).
int OutputWidth();
int OutputHeight();
// Where a virtW x virtH picture sits in an areaW x areaH drawing area: as
// large as fits with its aspect ratio kept, centred. A fit that misses the
// area by at most 1% in each direction fills it (no one-pixel bars).
struct PictureRect { int x, y, w, h; };
PictureRect FitPicture(int areaW, int areaH, int virtW, int virtH);
// The virtual point under a window point (wx, wy), for a window of winW x
// winH points whose drawing area is areaW x areaH pixels (HiDPI screens
// have more pixels than points) showing a virtW x virtH picture.
void WindowToVirtual(float wx, float wy, int winW, int winH, int areaW, int areaH, int virtW, int virtH,
                     float& vx, float& vy);
// Hands everything drawn so far to the renderer and its driver, so that the
// picture is drawn while the program waits; Present then only shows it.
// Drawing after it is still shown (Present hands that over too).
void SubmitFrame();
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

// A key or button pressed and released between two frames still counts as
// held for one frame: its release waits until the program has read it (it
// takes effect at the next poll after that) or two frames have been
// presented unread. Enter pressed while Alt is held is not a key
// press: it asks for full screen to be switched.
struct InputState {
    bool keyHeld[256] = {};
    int keyHits[256] = {};
    bool keyUnread[256] = {};   // held since the press and not yet read by a frame
    int keyLetGo[256] = {};     // released while unread: frames presented since (0 = none)
    bool mouseHeld[4] = {};
    int mouseHits[4] = {};
    bool mouseUnread[4] = {};
    int mouseLetGo[4] = {};
    std::vector<int> typed;      // character codes, oldest first
    float pointerX = 0, pointerY = 0;  // virtual coordinates
    bool closeRequested = false;
    int fullscreenToggles = 0;   // Alt+Enter presses not yet served
    bool focusLost = false;      // focus lost or window minimised since the last check
    bool background = false;     // the window does not have the focus now
    bool hidden = false;         // the window is minimised or hidden now
    void Press(int key);
    void Release(int key);
    void PressMouse(int b);
    void ReleaseMouse(int b);
    // Before new events are read: taps the program has read are let go.
    void LetGoRead();
    // A frame was presented: taps that were read, or are two frames old
    // unread, are let go.
    void EndFrame();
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
// Alt+Enter presses since the last call.
int FullscreenToggles();
// True when the window lost the focus or was minimised since the last call.
bool FocusLost();
// True while the window is minimised or hidden (nothing drawn is seen).
bool WindowHidden();
// True while another window has the focus.
bool WindowInBackground();
// Forgets all held keys, hits and typed characters.
void FlushInput();
// Windows virtual-key code of a keyboard scancode (a USB HID usage, as SDL
// numbers them) on a US layout; 0 when the key has none.
int VirtualKeyOfScancode(int scancode);

// ---------------------------------------------------------------- joysticks

// Axes: 0 X, 1 Y, 2 Z, 3 R, 4 U, 5 V as reals -1..1. Hat: -1 centred, or
// the direction as a fraction of a clockwise turn from up. Ports from 0;
// a port keeps its pad while it is plugged in (an unplugged pad leaves its
// port empty until another pad takes it), so Count is the number of ports.
struct JoystickSource {
    virtual ~JoystickSource() = default;
    virtual int Count() = 0;
    // True when a pad sits in the port now.
    virtual bool Attached(int port) = 0;
    // What tells one pad from another across unplugging (its product and
    // serial; the same for two pads of one kind).
    virtual std::string Identity(int port) = 0;
    // Grows by one whenever a pad is plugged in or out.
    virtual uint64_t Changes() = 0;
    virtual std::string Name(int port) = 0;
    virtual int ButtonCount(int port) = 0;
    virtual bool Button(int port, int button) = 0;
    virtual float Axis(int port, int axis) = 0;
    virtual float Hat(int port) = 0;
};
// Installs a joystick source (nullptr restores the machine's joysticks).
void SetJoystickSource(JoystickSource* source);
int JoyCount();
bool JoyAttached(int port);
std::string JoyIdentity(int port);
uint64_t JoyChanges();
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
// Names of the regular files in a folder (where its files are written, when
// writes are redirected), in no particular order; empty when it cannot be read.
std::vector<std::string> ListFolder(const std::string& folder);
// True when a file can be made in the folder (tried, not guessed).
bool FolderWritable(const std::string& path);
// Makes a folder and the folders above it. True when it exists afterwards.
bool MakeFolders(const std::string& path);
// The value of an environment variable ("" when unset).
std::string EnvVar(const char* name);
// The home folder of the user running the program by the user database.
std::string AccountHome();
// The folder for a program's own data by the XDG rules: XDG_DATA_HOME when
// it is an absolute path, else HOME's .local/share, else the account's
// home's; "" when there is none. Ends in '/'.
std::string UserDataFolder(const std::string& xdgDataHome, const std::string& home,
                           const std::string& accountHome, const std::string& program);
// Files written under readRoot go under writeRoot instead, laid out the
// same; reads look there first and then under readRoot. Both are absolute
// folders ending in '/'; "" turns the redirection off.
void RedirectWrites(const std::string& readRoot, const std::string& writeRoot);
// Where a file of this path is written (the path itself without a redirection).
std::string WritePath(const std::string& path);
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
// at the name (a link there is replaced, not followed). With keepOldAs, a
// regular file at the name is first renamed to that name, replacing what is
// there (a link at either name is never written through).
int OpenWriteFile(const std::string& path, const std::string& keepOldAs = "");
void WriteToFile(int file, const std::string& bytes);
void FlushFile(int file);
void CloseFile(int file);
// From now on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// appends a line naming it and a short backtrace of the crashing thread to
// this open output file (0: to none; closing the file stops it too), written
// with calls that are safe in a signal handler. Then the signal goes on to
// the handler that was there before (a sanitizer's, which reports and ends
// the process its own way) or ends the process as it would have unhandled.
void ReportCrashesTo(int file);

// ---------------------------------------------------------------- sockets

// Plain TCP byte streams over loopback listeners (tests play servers with
// them; the HTTP client's connections are in platform/net_client.h). A
// connection is a positive handle; 0 means none. Nothing here waits longer
// than its time-out.
// Writes all bytes; false when the connection failed or stalled past timeoutMs.
bool NetWrite(int conn, const std::string& bytes, int timeoutMs);
// Reads what has arrived (waiting up to timeoutMs for the first byte) and
// appends at most max bytes to out. Returns the count read, 0 when the peer
// closed the stream, -1 on an error or when the time-out ran out.
int NetRead(int conn, std::string& out, int max, int timeoutMs);
// Closes a connection or a listener (0 is ignored).
void NetClose(int conn);
// Listens on the loopback interface; port 0 picks a free port. The chosen
// port is stored in boundPort. 0 on failure. (Tests play servers with it.)
int NetListen(int port, int& boundPort);
// Accepts one connection, waiting up to timeoutMs; 0 when none came.
int NetAccept(int listener, int timeoutMs);

}  // namespace plat
