// runtime.cpp — starting SDL, the exit hook and the program's folder.
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/sdl/internal.h"

namespace plat {

static bool Started = false;
static ExitHandler* ExitHook = nullptr;

bool Init() {
    if (Started) return true;
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Full screen is a desktop-sized window: switching away leaves it be.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return false;
    // Game-controller support brings SDL's database of pad names.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    Started = true;
    InitJoysticks();
    return true;
}

void Shutdown() {
    if (!Started) return;
    CloseAudio();
    CloseDisplay();
    CloseJoysticks();
    SDL_Quit();
    Started = false;
}

static std::string ExeDirOverride;
void SetExeDir(const std::string& dir) { ExeDirOverride = dir; }

std::string ExeDir() {
    if (!ExeDirOverride.empty()) return ExeDirOverride.back() == '/' ? ExeDirOverride : ExeDirOverride + "/";
    char* base = SDL_GetBasePath();
    std::string dir = base ? base : "./";
    SDL_free(base);
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

void SetExitHandler(ExitHandler* handler) { ExitHook = handler; }

void Exit(int code) {
    if (ExitHook) ExitHook->Exit(code);
    Shutdown();
    std::exit(code);
}



}  // namespace plat
