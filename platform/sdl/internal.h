// internal.h — state shared by the SDL back end's files (not for the game).
#pragma once

#include <SDL.h>

#include <string>

namespace plat {

struct SdlDisplay {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* canvas = nullptr;   // drawn into when the window does not keep its image; else null
    int winW = 800, winH = 600;      // the window's drawing area, real pixels
    int picX = 0, picY = 0;          // where the picture sits in it
    int outW = 800, outH = 600;      // the picture, real pixels (all drawing goes here)
    int virtW = 1280, virtH = 960;   // virtual resolution
    float kx = 800.f / 1280.f, ky = 600.f / 960.f;  // virtual -> real
    std::string caption;
    bool vsync = false;
    bool pointerShown = true;
    bool fullscreen = false;
    bool direct = false;             // drawing straight into the window (no canvas)
    bool covering = false;           // full screen as a borderless window placed over the display
    int windowedW = 800, windowedH = 600;  // the window's size when it is not full screen
};
extern SdlDisplay Display;

// Transforms a virtual point into real pixels.
inline float RealX(float x) { return x * Display.kx; }
inline float RealY(float y) { return y * Display.ky; }

// Draw state shared by shapes, images and text.
struct DrawStateData {
    int r = 255, g = 255, b = 255;
    float alpha = 1.f;
    int blend = 1;
    float sx = 1.f, sy = 1.f;
    float rotation = 0.f;
    int font = 0;
    int clearR = 0, clearG = 0, clearB = 0;
};
extern DrawStateData Draw;

SDL_BlendMode SdlBlend(int mode);
// Frees every texture made for the current renderer (before it closes).
void FreeRendererTextures();
void FreeTextTextures();
// The window's drawing area may have changed size: re-fits the picture.
void DisplayResized();
// The window's size as the window system has it (SDL's own figure otherwise).
bool WindowSystemSize(SDL_Window* window, int& w, int& h);
// Input back end hooks.
void InitJoysticks();
void CloseJoysticks();
void CloseAudio();
std::string Latin1ToUtf8(const std::string& text);

}  // namespace plat
