// display.cpp — window, modes, the canvas back buffer, draw state, shapes,
// images, pixel read-back and PNG output, on SDL's renderer.
//
// The previous image must survive presentation (the game's trails rely on
// it) and be readable: drawing goes straight to the window where a probe
// shows its back buffer is kept across presents and the picture fills it,
// else into a canvas texture of the picture's real size, copied into the
// window with black bars where the aspect ratios differ. The window can be
// resized and turned into a full-screen one at the desktop's own mode; the
// picture is then redrawn at its new size (virtual coordinates are scaled
// here, per vertex, so text and shapes stay sharp at any size).
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/internal.h"

namespace plat {

SdlDisplay Display;
DrawStateData Draw;

static const std::vector<DisplayMode>* FakeModes = nullptr;
static uint64_t Presents = 0;
static uint64_t DrawCallCount = 0;
static bool SoftwareRenderer = false;  // SDL's software rasteriser is drawing
static SDL_Surface* WindowIcon = nullptr;  // the desktop's picture of the window
using GlFlushFunction = void (*)();
static GlFlushFunction GlFlush = nullptr;
static bool Submitted = false;         // the frame was handed over and nothing was drawn since
static uint64_t SubmittedDraws = 0;    // DrawCallCount when it was
void FlushDraws();

void CountDrawCall() { ++DrawCallCount; }
uint64_t DrawCalls() { return DrawCallCount; }

// ------------------------------------------------------------------ modes

void SetFakeModes(const std::vector<DisplayMode>* modes) { FakeModes = modes; }

std::vector<DisplayMode> ListModes() {
    if (FakeModes) return *FakeModes;
    std::vector<DisplayMode> out;
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0)
            out.push_back({m.w, m.h, int(SDL_BITSPERPIXEL(m.format)), m.refresh_rate});
    }
    return out;
}

// ------------------------------------------------------------------ display

static const char* const RendererDrivers[3] = {"opengl", "opengles2", "software"};

static SDL_Renderer* MakeRenderer(SDL_Window* window, int choice) {
    if (choice < 0 || choice > 2) choice = 0;
    const char* want = RendererDrivers[choice];
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, want) == 0) {
            if (SDL_Renderer* r = SDL_CreateRenderer(window, i, SDL_RENDERER_TARGETTEXTURE))
                return r;
        }
    }
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE)) return r;
    return SDL_CreateRenderer(window, -1, 0);
}

// True when the window's back buffer is provably kept across presents: two
// dark colours in turn are cleared, presented (twice for the second) and read
// back. Copying swaps pass; flipping or discarding ones fail, and then the
// canvas keeps the image. The software renderer always keeps the canvas.
static bool BackBufferKept(SDL_Renderer* r) {
    if (SoftwareRenderer) return false;
    const Uint8 shades[2] = {6, 12};
    for (int round = 0; round < 2; ++round) {
        const Uint8 v = shades[round];
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, v, 0, Uint8(v / 2), 255);
        if (SDL_RenderClear(r) != 0) return false;
        SDL_RenderPresent(r);
        if (round == 1) SDL_RenderPresent(r);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r, &w, &h);
        if (w <= 0 || h <= 0) return false;
        const SDL_Rect probes[2] = {{0, 0, 1, 1}, {w - 1, h - 1, 1, 1}};
        for (const SDL_Rect& at : probes) {
            Uint32 px = 0;
            if (SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0) return false;
            if ((px & 0xFFFFFFu) != ((Uint32(v) << 16) | Uint32(v / 2))) return false;
        }
    }
    return true;
}

static void UpdateScale() {
    const float oldKy = Display.ky;
    Display.kx = float(Display.outW) / float(Display.virtW);
    Display.ky = float(Display.outH) / float(Display.virtH);
    // Text is rendered at the real scale: a new scale needs new renderings.
    if (Display.ky != oldKy) FreeTextTextures();
}

static DisplayRefusal* Refusal = nullptr;

void SetDisplayRefusal(DisplayRefusal* refusal) { Refusal = refusal; }

static bool KeepsImage = false;       // the probe found the window keeps its back buffer
static bool ResizedSinceOpen = false; // the window changed size after it opened

// Places the picture in the window's drawing area: straight into the window
// when that is safe and the picture fills it, else into a canvas of the
// picture's size that carries the previous picture over, scaled.
static void FitCanvas() {
    SDL_Renderer* r = Display.renderer;
    if (!r) return;
    const PictureRect pic = FitPicture(Display.winW, Display.winH, Display.virtW, Display.virtH);
    FlushDraws();
    Display.picX = pic.x;
    Display.picY = pic.y;
    const bool whole = pic.w == Display.winW && pic.h == Display.winH;
    if (KeepsImage && !ResizedSinceOpen && whole) {
        if (Display.canvas) {
            SDL_SetRenderTarget(r, nullptr);
            SDL_DestroyTexture(Display.canvas);
            Display.canvas = nullptr;
        }
        Display.direct = true;
    } else if (!Display.canvas || pic.w != Display.outW || pic.h != Display.outH) {
        SDL_Texture* fresh = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, pic.w, pic.h);
        if (fresh) {
            SDL_SetRenderTarget(r, fresh);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderClear(r);
            if (Display.canvas) {
                SDL_SetTextureBlendMode(Display.canvas, SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(Display.canvas, SDL_ScaleModeLinear);
                SDL_SetTextureColorMod(Display.canvas, 255, 255, 255);
                SDL_SetTextureAlphaMod(Display.canvas, 255);
                SDL_RenderCopy(r, Display.canvas, nullptr, nullptr);
                SDL_DestroyTexture(Display.canvas);
            }
            Display.canvas = fresh;
            Display.direct = false;
        } else if (!Display.canvas) {
            // No canvas to be had: stretch over the whole window instead.
            Display.direct = true;
            Display.picX = Display.picY = 0;
            Display.outW = Display.winW;
            Display.outH = Display.winH;
            UpdateScale();
            return;
        } else {
            Display.picX = (Display.winW - Display.outW) / 2;
            Display.picY = (Display.winH - Display.outH) / 2;
            return;
        }
    }
    Display.outW = pic.w;
    Display.outH = pic.h;
    UpdateScale();
}

void DisplayResized() {
    if (!Display.renderer) return;
    // The renderer answers with the canvas's size while it draws into it.
    FlushDraws();
    SDL_Texture* target = SDL_GetRenderTarget(Display.renderer);
    if (target) SDL_SetRenderTarget(Display.renderer, nullptr);
    int w = 0, h = 0;
    const bool known = SDL_GetRendererOutputSize(Display.renderer, &w, &h) == 0 && w > 0 && h > 0;
    if (target) SDL_SetRenderTarget(Display.renderer, target);
    if (!known) return;
    if (w == Display.winW && h == Display.winH) return;
    Display.winW = w;
    Display.winH = h;
    ResizedSinceOpen = true;
    FitCanvas();
}

// Full screen is the window manager's to grant. Where none runs (an X
// server started for the game alone) the window keeps its old size while
// SDL takes it for the display's, and only a corner of the picture shows:
// then the window is made borderless and placed over the whole display.
static void CoverDisplayIfNotFull() {
    SDL_Window* w = Display.window;
    if (!w || !Display.fullscreen) return;
    SDL_Rect bounds;
    const int index = SDL_GetWindowDisplayIndex(w);
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return;
    // A window manager takes a moment to act: up to a third of a second.
    int realW = 0, realH = 0;
    for (int tries = 0; tries < 33; ++tries) {
        SDL_PumpEvents();
        if (WindowSystemSize(w, realW, realH) && realW >= bounds.w && realH >= bounds.h) return;
        SDL_Delay(10);
    }
    SDL_SetWindowFullscreen(w, 0);
    SDL_SetWindowBordered(w, SDL_FALSE);
    SDL_SetWindowPosition(w, bounds.x, bounds.y);
    SDL_SetWindowSize(w, bounds.w, bounds.h);
    SDL_RaiseWindow(w);
    SDL_PumpEvents();
    Display.covering = true;
}

// Back from a covering window to an ordinary one of the windowed size.
static void UncoverDisplay() {
    if (!Display.covering || !Display.window) return;
    Display.covering = false;
    SDL_SetWindowBordered(Display.window, SDL_TRUE);
    SDL_SetWindowSize(Display.window, Display.windowedW, Display.windowedH);
    SDL_SetWindowPosition(Display.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_PumpEvents();
}

int DesktopDepth() {
    SDL_DisplayMode m;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &m) == 0 && SDL_BITSPERPIXEL(m.format) > 0)
        return int(SDL_BITSPERPIXEL(m.format));
    return 32;
}

// From crash.cpp: crash reports name the libraries loaded by now.
void NoteLoadedLibraries();

bool OpenDisplay(int width, int height, int depth, int hz, int renderer) {
    (void)hz;  // full screen keeps the desktop's own mode and rate
    CloseDisplay();
    if (Refusal && Refusal->Refuse(width, height, depth, renderer)) return false;
    Display.fullscreen = depth > 0;
    Display.covering = false;
    Display.windowedW = width;
    Display.windowedH = height;
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (Display.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (renderer == 0) flags |= SDL_WINDOW_OPENGL;
    SDL_Window* w = SDL_CreateWindow(Display.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width, height, flags);
    if (!w && (flags & SDL_WINDOW_OPENGL)) {
        flags &= ~Uint32(SDL_WINDOW_OPENGL);
        w = SDL_CreateWindow(Display.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, flags);
    }
    if (!w) return false;
    SDL_SetWindowMinimumSize(w, 320, 240);
    if (WindowIcon) SDL_SetWindowIcon(w, WindowIcon);
    SDL_Renderer* r = MakeRenderer(w, renderer);
    if (!r) {
        SDL_DestroyWindow(w);
        return false;
    }
    Display.window = w;
    Display.renderer = r;
    CoverDisplayIfNotFull();
    SDL_RendererInfo info;
    SoftwareRenderer = SDL_GetRendererInfo(r, &info) == 0 && SDL_strcmp(info.name, "software") == 0;
    GlFlush = nullptr;
    if (!SoftwareRenderer && (SDL_strcmp(info.name, "opengl") == 0 || SDL_strcmp(info.name, "opengles2") == 0))
        GlFlush = reinterpret_cast<GlFlushFunction>(SDL_GL_GetProcAddress("glFlush"));
    Display.vsync = false;
    SDL_GetRendererOutputSize(r, &Display.winW, &Display.winH);
    if (Display.winW <= 0 || Display.winH <= 0) {
        Display.winW = width;
        Display.winH = height;
    }
    // Drawing into a canvas costs a full-window copy every present; skipped
    // where the window keeps its own image and the picture fills it.
    KeepsImage = !Display.fullscreen && BackBufferKept(r);
    ResizedSinceOpen = false;
    Display.outW = Display.outH = 0;
    FitCanvas();
    SDL_ShowCursor(Display.pointerShown ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    NoteLoadedLibraries();  // a crash in the graphics driver names it
    return true;
}

void SetFullscreen(bool on) {
    Display.fullscreen = on;
    if (!Display.window) return;
    FlushDraws();
    if (on) {
        if (!(SDL_GetWindowFlags(Display.window) & SDL_WINDOW_FULLSCREEN) && !Display.covering)
            SDL_GetWindowSize(Display.window, &Display.windowedW, &Display.windowedH);
        SDL_SetWindowFullscreen(Display.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        CoverDisplayIfNotFull();
    } else if (Display.covering) {
        UncoverDisplay();
    } else {
        SDL_SetWindowFullscreen(Display.window, 0);
    }
    DisplayResized();
}

bool Fullscreen() { return Display.fullscreen; }

void ResizeWindow(int width, int height) {
    if (!Display.window || Display.fullscreen || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(Display.window, width, height);
    DisplayResized();
}

void CloseDisplay() {
    if (!Display.window) return;
    FlushDraws();
    FreeRendererTextures();
    FreeTextTextures();
    if (Display.canvas) SDL_DestroyTexture(Display.canvas);
    Display.canvas = nullptr;
    GlFlush = nullptr;
    Submitted = false;
    SDL_DestroyRenderer(Display.renderer);
    SDL_DestroyWindow(Display.window);
    Display.renderer = nullptr;
    Display.window = nullptr;
    Display.direct = false;
}

bool DisplayOpen() { return Display.renderer != nullptr; }

std::string RendererName() {
    SDL_RendererInfo info;
    if (!Display.renderer || SDL_GetRendererInfo(Display.renderer, &info) != 0) return "";
    return info.name;
}

void SetCaption(const std::string& text) {
    Display.caption = text;
    if (Display.window) SDL_SetWindowTitle(Display.window, text.c_str());
}

void SetVirtualResolution(int w, int h) {
    Display.virtW = w > 0 ? w : 1280;
    Display.virtH = h > 0 ? h : 960;
    if (Display.renderer) FitCanvas();
    else UpdateScale();
}

int OutputWidth() { return Display.outW; }
int OutputHeight() { return Display.outH; }

// The OpenGL driver's glFlush when the renderer draws through OpenGL: the
// renderer only queues its commands, and a software OpenGL (Mesa's) starts
// rasterising on its own threads once they are flushed.
void SubmitFrame() {
    FlushDraws();
    Submitted = true;
    SubmittedDraws = DrawCallCount;
    SDL_Renderer* r = Display.renderer;
    if (!r) return;
    if (Display.canvas) {
        // The picture goes into the window now; drawing carries on in the canvas.
        SDL_SetRenderTarget(r, nullptr);
        if (Display.outW != Display.winW || Display.outH != Display.winH) {
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);  // the bars
            SDL_RenderClear(r);
        }
        SDL_SetTextureBlendMode(Display.canvas, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(Display.canvas, 255, 255, 255);
        SDL_SetTextureAlphaMod(Display.canvas, 255);
        const SDL_Rect at{Display.picX, Display.picY, Display.outW, Display.outH};
        SDL_RenderCopy(r, Display.canvas, nullptr, &at);
        SDL_SetRenderTarget(r, Display.canvas);
    }
    SDL_RenderFlush(r);
    if (GlFlush) GlFlush();
}

void Present(bool vsync) {
    ++Presents;
    Input().EndFrame();
    if (!Submitted || SubmittedDraws != DrawCallCount) SubmitFrame();
    Submitted = false;
    if (Display.renderer) {
        if (vsync != Display.vsync) {
            SDL_RenderSetVSync(Display.renderer, vsync ? 1 : 0);
            Display.vsync = vsync;
        }
        SDL_RenderPresent(Display.renderer);
    }
    PollInput();
}

uint64_t PresentCount() { return Presents; }

// ------------------------------------------------------------------ state

SDL_BlendMode SdlBlend(int mode) {
    switch (mode) {
        case BlendSolid: return SDL_BLENDMODE_NONE;
        case BlendShade: return SDL_BLENDMODE_MOD;
        case BlendLight: return SDL_BLENDMODE_ADD;
        default: return SDL_BLENDMODE_BLEND;
    }
}

void SetClearColour(int r, int g, int b) { Draw.clearR = r; Draw.clearG = g; Draw.clearB = b; }

void Cls() {
    if (!Display.renderer) return;
    FlushDraws();
    Submitted = false;
    SDL_SetRenderDrawBlendMode(Display.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(Display.renderer, Uint8(Draw.clearR), Uint8(Draw.clearG), Uint8(Draw.clearB), 255);
    SDL_RenderClear(Display.renderer);
}

static Uint8 Channel(int v) { return Uint8(v < 0 ? 0 : v > 255 ? 255 : v); }
static Uint8 AlphaByte() {
    float a = Draw.alpha;
    if (!(a >= 0.f)) a = 0.f;
    if (a > 1.f) a = 1.f;
    return Uint8(std::lround(a * 255.f));
}

void SetColour(int r, int g, int b) { Draw.r = Channel(r); Draw.g = Channel(g); Draw.b = Channel(b); }
void GetColour(int& r, int& g, int& b) { r = Draw.r; g = Draw.g; b = Draw.b; }
void SetAlpha(float a) { Draw.alpha = a; }
float GetAlpha() { return Draw.alpha; }
void SetBlend(int mode) { Draw.blend = mode; }
int GetBlend() { return Draw.blend; }
void SetScale(float sx, float sy) { Draw.sx = sx; Draw.sy = sy; }
void GetScale(float& sx, float& sy) { sx = Draw.sx; sy = Draw.sy; }
void SetRotation(float degrees) { Draw.rotation = degrees; }
float GetRotation() { return Draw.rotation; }

// ------------------------------------------------------------------ batching

// Consecutive draws that share a texture (or none) and a blend mode are
// gathered into one vertex list and handed to the renderer as one call:
// 97 background bands, 180 copies of a title or thousands of sprites of
// one strip cost one draw each instead of one per primitive. Colours and
// opacities travel with the vertices. Anything drawn another way, and
// every read-back, present, clear or texture release, flushes first.
namespace {
struct DrawBatch {
    SDL_Texture* texture = nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};
DrawBatch Batch;
const size_t BatchVertexCap = 1u << 16;
}  // namespace

void FlushDraws() {
    if (Batch.indices.empty()) return;
    if (Display.renderer) {
        if (Batch.texture) SDL_SetTextureBlendMode(Batch.texture, Batch.blend);
        else SDL_SetRenderDrawBlendMode(Display.renderer, Batch.blend);
        SDL_RenderGeometry(Display.renderer, Batch.texture, Batch.vertices.data(), int(Batch.vertices.size()),
                           Batch.indices.data(), int(Batch.indices.size()));
    }
    Batch.vertices.clear();
    Batch.indices.clear();
}

bool UsingSoftwareRenderer() { return SoftwareRenderer; }

// Makes room in the batch for a texture and blend mode; the first new vertex's index.
static int BatchFor(SDL_Texture* texture, SDL_BlendMode blend, size_t newVertices) {
    if (!Batch.indices.empty() &&
        (Batch.texture != texture || Batch.blend != blend || Batch.vertices.size() + newVertices > BatchVertexCap))
        FlushDraws();
    Batch.texture = texture;
    Batch.blend = blend;
    return int(Batch.vertices.size());
}

// Queues a textured quad (corners clockwise from the top-left, in real pixels).
void QueueTexturedQuad(SDL_Texture* texture, SDL_BlendMode blend, const SDL_FPoint corners[4], float u0, float v0,
                       float u1, float v1, SDL_Color colour) {
    const int base = BatchFor(texture, blend, 4);
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) Batch.vertices.push_back({corners[i], colour, uv[i]});
    for (int k : {0, 1, 2, 0, 2, 3}) Batch.indices.push_back(base + k);
}

// (lx, ly) turned by the current rotation, then moved to (ox, oy); all real pixels.
SDL_FPoint TurnAbout(float ox, float oy, float lx, float ly) {
    if (Draw.rotation != 0.f) {
        const float rad = Draw.rotation * float(M_PI / 180.0);
        const float c = std::cos(rad), s = std::sin(rad);
        const float rx = lx * c - ly * s, ry = lx * s + ly * c;
        lx = rx;
        ly = ry;
    }
    return {ox + lx, oy + ly};
}

// ------------------------------------------------------------------ shapes

// Local point (lx, ly), scaled and turned about the origin (ox, oy), in real pixels.
static SDL_FPoint Place(float ox, float oy, float lx, float ly) {
    const SDL_FPoint t = TurnAbout(0, 0, lx * Draw.sx, ly * Draw.sy);
    return {RealX(ox + t.x), RealY(oy + t.y)};
}

static SDL_Color InkColour() { return {Uint8(Draw.r), Uint8(Draw.g), Uint8(Draw.b), AlphaByte()}; }

// Blend mode for a shape: an opaque alpha-blended shape writes exactly what a
// solid one does, and the solid path is much cheaper on the software rasteriser.
static SDL_BlendMode ShapeBlend() {
    if (Draw.blend == BlendAlpha && AlphaByte() == 255) return SDL_BLENDMODE_NONE;
    return SdlBlend(Draw.blend);
}

static void ShapeState() {
    SDL_SetRenderDrawBlendMode(Display.renderer, ShapeBlend());
    SDL_SetRenderDrawColor(Display.renderer, Uint8(Draw.r), Uint8(Draw.g), Uint8(Draw.b), AlphaByte());
}

// Clips a polygon to one side of an axis-aligned line (axis 0: x, 1: y).
static void ClipAxis(std::vector<SDL_FPoint>& poly, int axis, float bound, bool keepBelow) {
    std::vector<SDL_FPoint> out;
    out.reserve(poly.size() + 2);
    auto coord = [axis](const SDL_FPoint& p) { return axis == 0 ? p.x : p.y; };
    auto inside = [&](const SDL_FPoint& p) { return keepBelow ? coord(p) <= bound : coord(p) >= bound; };
    for (size_t i = 0; i < poly.size(); ++i) {
        const SDL_FPoint& a = poly[i];
        const SDL_FPoint& b = poly[(i + 1) % poly.size()];
        const bool ina = inside(a), inb = inside(b);
        if (ina) out.push_back(a);
        if (ina != inb) {
            const float t = (bound - coord(a)) / (coord(b) - coord(a));
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    poly.swap(out);
}

// Queues a convex polygon as a fan of untextured triangles.
static void QueueFan(const std::vector<SDL_FPoint>& poly, SDL_Color c, SDL_BlendMode blend) {
    if (poly.size() < 3) return;
    const int base = BatchFor(nullptr, blend, poly.size());
    for (const SDL_FPoint& p : poly) Batch.vertices.push_back({p, c, {0, 0}});
    for (int i = 1; i + 1 < int(poly.size()); ++i) {
        Batch.indices.push_back(base);
        Batch.indices.push_back(base + i);
        Batch.indices.push_back(base + i + 1);
    }
}

// Fills a convex polygon given in real pixels with the current colour and
// blend. It is clipped to the window first: rasterisers pay for the long
// off-screen reach of the background's bands. The software rasteriser also
// walks each triangle's bounding box, so there the shape is further cut
// into horizontal slabs.
static void FillConvex(std::vector<SDL_FPoint> poly) {
    const SDL_Color c = InkColour();
    const SDL_BlendMode blend = ShapeBlend();
    ClipAxis(poly, 0, 0.f, false);
    ClipAxis(poly, 0, float(Display.outW), true);
    if (!SoftwareRenderer) {
        ClipAxis(poly, 1, 0.f, false);
        ClipAxis(poly, 1, float(Display.outH), true);
        QueueFan(poly, c, blend);
        return;
    }
    if (poly.size() < 3) return;
    float top = poly[0].y, bottom = poly[0].y;
    for (const SDL_FPoint& p : poly) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    top = std::max(top, 0.f);
    bottom = std::min(bottom, float(Display.outH));
    const float slab = 16.f;
    for (float y0 = std::floor(top / slab) * slab; y0 < bottom; y0 += slab) {
        std::vector<SDL_FPoint> piece = poly;
        ClipAxis(piece, 1, y0, false);
        ClipAxis(piece, 1, y0 + slab, true);
        QueueFan(piece, c, blend);
    }
}

void DrawRect(float x, float y, float w, float h) {
    if (!Display.renderer) return;
    CountDrawCall();
    if (Draw.rotation == 0.f && SoftwareRenderer) {
        FlushDraws();
        ShapeState();
        const SDL_FRect r{RealX(x), RealY(y), w * Draw.sx * Display.kx, h * Draw.sy * Display.ky};
        SDL_RenderFillRectF(Display.renderer, &r);
        return;
    }
    const float lx[4] = {0, w, w, 0}, ly[4] = {0, 0, h, h};
    std::vector<SDL_FPoint> quad(4);
    for (int i = 0; i < 4; ++i) quad[size_t(i)] = Place(x, y, lx[i], ly[i]);
    FillConvex(std::move(quad));
}

void DrawLine(float x1, float y1, float x2, float y2) {
    if (!Display.renderer) return;
    CountDrawCall();
    FlushDraws();
    ShapeState();
    const SDL_FPoint a = Place(x1, y1, 0, 0), b = Place(x1, y1, x2 - x1, y2 - y1);
    SDL_RenderDrawLineF(Display.renderer, a.x, a.y, b.x, b.y);
}

void DrawOval(float x, float y, float w, float h) {
    if (!Display.renderer) return;
    CountDrawCall();
    const float rx = w / 2, ry = h / 2;
    const float realR = std::max(std::fabs(rx * Draw.sx * Display.kx), std::fabs(ry * Draw.sy * Display.ky));
    const int segs = std::max(12, std::min(96, int(realR * 1.5f)));
    std::vector<SDL_FPoint> rim(static_cast<size_t>(segs));
    for (int i = 0; i < segs; ++i) {
        const float a = float(i) * float(2 * M_PI) / float(segs);
        rim[size_t(i)] = Place(x, y, rx + rx * std::cos(a), ry + ry * std::sin(a));
    }
    FillConvex(std::move(rim));
}

// ------------------------------------------------------------------ images

namespace {
struct Image {
    SDL_Texture* texture = nullptr;
    SDL_Surface* surface = nullptr;  // kept so the image survives a display rebuild
    int frameW = 0, frameH = 0, frames = 1, columns = 1;
    int flags = 0;
};
std::map<int, Image> Images;
int NextImage = 1;

// Loads a PNG into a 32-bit ARGB surface.
SDL_Surface* LoadPngSurface(const std::string& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return nullptr;
    img.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A = ARGB8888 little-endian
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, int(img.width), int(img.height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        png_image_free(&img);
        return nullptr;
    }
    if (!png_image_finish_read(&img, nullptr, s->pixels, s->pitch, nullptr)) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

bool MakeTexture(Image& im) {
    if (!Display.renderer || !im.surface) return false;
    if (im.texture) {
        FlushDraws();
        SDL_DestroyTexture(im.texture);
    }
    im.texture = SDL_CreateTextureFromSurface(Display.renderer, im.surface);
    if (!im.texture) return false;
    SDL_SetTextureScaleMode(im.texture, (im.flags & ImageFiltered) ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return true;
}
}  // namespace

bool SetWindowIcon(const std::string& pngPath) {
    SDL_Surface* icon = LoadPngSurface(pngPath);
    if (!icon) return false;
    if (WindowIcon) SDL_FreeSurface(WindowIcon);
    WindowIcon = icon;
    if (Display.window) SDL_SetWindowIcon(Display.window, WindowIcon);
    return true;
}

void FreeRendererTextures() {
    FlushDraws();
    for (auto& [h, im] : Images) {
        if (im.texture) SDL_DestroyTexture(im.texture);
        im.texture = nullptr;
    }
}

int LoadImage(const std::string& path, int frameW, int frameH, int frames, int flags) {
    SDL_Surface* s = LoadPngSurface(path);
    if (!s) return 0;
    if (flags & ImageMasked) {
        // The mask colour, pure magenta, is transparent.
        Uint32* px = static_cast<Uint32*>(s->pixels);
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                Uint32& p = px[y * (s->pitch / 4) + x];
                if ((p & 0xFFFFFFu) == 0xFF00FFu) p = 0;
            }
    }
    Image im;
    im.surface = s;
    im.flags = flags;
    if (frameW <= 0 || frameH <= 0) {
        im.frameW = s->w;
        im.frameH = s->h;
        im.frames = 1;
    } else {
        im.frameW = frameW;
        im.frameH = frameH;
        im.frames = frames > 0 ? frames : 1;
    }
    im.columns = std::max(1, s->w / im.frameW);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    MakeTexture(im);
    const int h = NextImage++;
    Images[h] = im;
    return h;
}

void FreeImage(int image) {
    auto it = Images.find(image);
    if (it == Images.end()) return;
    FlushDraws();
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    if (it->second.surface) SDL_FreeSurface(it->second.surface);
    Images.erase(it);
}

int ImageWidth(int image) {
    auto it = Images.find(image);
    return it == Images.end() ? 0 : it->second.frameW;
}

int ImageHeight(int image) {
    auto it = Images.find(image);
    return it == Images.end() ? 0 : it->second.frameH;
}

void DrawImage(int image, float x, float y, int frame) {
    if (!Display.renderer) return;
    auto it = Images.find(image);
    if (it == Images.end()) return;
    Image& im = it->second;
    if (!im.texture && !MakeTexture(im)) return;
    if (frame < 0 || frame >= im.frames) frame = 0;
    CountDrawCall();
    const SDL_Rect src{(frame % im.columns) * im.frameW, (frame / im.columns) * im.frameH, im.frameW, im.frameH};
    const float w = im.frameW * Draw.sx * Display.kx, h = im.frameH * Draw.sy * Display.ky;
    if (!SoftwareRenderer) {
        // Signed sizes mirror the quad for negative scales; turned about its centre.
        const float cx = RealX(x), cy = RealY(y);
        const SDL_FPoint corners[4] = {TurnAbout(cx, cy, -w / 2, -h / 2), TurnAbout(cx, cy, w / 2, -h / 2),
                                       TurnAbout(cx, cy, w / 2, h / 2), TurnAbout(cx, cy, -w / 2, h / 2)};
        const float tw = float(im.surface->w), th = float(im.surface->h);
        QueueTexturedQuad(im.texture, SdlBlend(Draw.blend), corners, float(src.x) / tw, float(src.y) / th,
                          float(src.x + src.w) / tw, float(src.y + src.h) / th, InkColour());
        return;
    }
    FlushDraws();
    SDL_SetTextureColorMod(im.texture, Uint8(Draw.r), Uint8(Draw.g), Uint8(Draw.b));
    SDL_SetTextureAlphaMod(im.texture, AlphaByte());
    SDL_SetTextureBlendMode(im.texture, SdlBlend(Draw.blend));
    const float fw = std::fabs(w), fh = std::fabs(h);
    const SDL_FRect dst{RealX(x) - fw / 2, RealY(y) - fh / 2, fw, fh};
    int flip = SDL_FLIP_NONE;
    if (w < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (h < 0) flip |= SDL_FLIP_VERTICAL;
    if (Draw.rotation == 0.f && flip == SDL_FLIP_NONE)
        SDL_RenderCopyF(Display.renderer, im.texture, &src, &dst);
    else
        SDL_RenderCopyExF(Display.renderer, im.texture, &src, &dst, Draw.rotation, nullptr, SDL_RendererFlip(flip));
}

int GrabBackBuffer() {
    std::vector<uint32_t> px;
    int w, h;
    if (!ReadPixels(px, w, h)) return 0;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return 0;
    for (int y = 0; y < h; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = px[size_t(y) * size_t(w) + size_t(x)] | 0xFF000000u;
    }
    Image im;
    im.surface = s;
    im.flags = ImageFiltered;
    im.frameW = w;
    im.frameH = h;
    MakeTexture(im);
    const int handle = NextImage++;
    Images[handle] = im;
    return handle;
}

// ------------------------------------------------------------------ pixels

bool ReadPixels(std::vector<uint32_t>& argb, int& w, int& h) {
    if (!Display.renderer) return false;
    FlushDraws();
    w = Display.outW;
    h = Display.outH;
    argb.assign(size_t(w) * size_t(h), 0);
    return SDL_RenderReadPixels(Display.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) == 0;
}

// Encodes the pixels into an open file; libpng reports errors by longjmp.
static bool WritePngStream(FILE* f, const std::vector<uint32_t>& argb, int w, int h, int level) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(size_t(w) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = argb[size_t(y) * size_t(w) + size_t(x)];
            row[size_t(x) * 4 + 0] = png_byte(p >> 16);
            row[size_t(x) * 4 + 1] = png_byte(p >> 8);
            row[size_t(x) * 4 + 2] = png_byte(p);
            row[size_t(x) * 4 + 3] = png_byte(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool SavePng(const std::string& path, const std::vector<uint32_t>& argb, int w, int h, int level) {
    if (w <= 0 || h <= 0 || argb.size() < size_t(w) * size_t(h)) return false;
    // Encoded in memory, then written like every other file: never torn, never through a link.
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    if (!f) return false;
    bool ok = WritePngStream(f, argb, w, h, level);
    ok = std::fclose(f) == 0 && ok;
    const std::string bytes = ok && data ? std::string(data, size) : std::string();
    std::free(data);
    return ok && WriteFileAtomic(path, bytes);
}

}  // namespace plat
