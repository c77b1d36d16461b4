// window_system.cpp — what the window system itself says about the window.
//
// SDL records the size it asked for; where no window manager grants a full
// screen (a bare X server) the window keeps its old size while SDL reports
// the display's. Asks the X server directly when the window lives there.
// Kept apart from the rest of the back end: Xlib's macros clash with it.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/internal.h"

namespace plat {

bool WindowSystemSize(SDL_Window* window, int& w, int& h) {
    if (!window) return false;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(MRD_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0) {
            w = attributes.width;
            h = attributes.height;
            return true;
        }
    }
#endif
    SDL_GetWindowSize(window, &w, &h);
    return true;
}

}  // namespace plat
