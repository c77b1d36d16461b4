// text.cpp — TrueType fonts and a bounded cache of rendered strings.
//
// A font is measured at its pixel size in virtual units (TextWidth and
// TextHeight do not depend on the window) but its glyphs are rendered at
// the window's real scale, so text stays sharp instead of being shrunk.
// Each (font, string) pair is rendered once, in white, into a texture; a
// draw then costs one textured quad tinted by the current colour. The
// cache drops its least recently used entries beyond a count and a byte
// cap. Font 0 is the built-in font: the shipped main face at a fixed size.
// Depends on SDL2_ttf (FreeType) and the SDL renderer of display.cpp.
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <unordered_map>

#include "platform/platform.h"
#include "platform/sdl/internal.h"

namespace plat {

// From display.cpp: the draw counter and the batch of queued quads.
void CountDrawCall();
void FlushDraws();
bool UsingSoftwareRenderer();
void QueueTexturedQuad(SDL_Texture* texture, SDL_BlendMode blend, const SDL_FPoint corners[4], float u0, float v0,
                       float u1, float v1, SDL_Color colour);
SDL_FPoint TurnAbout(float ox, float oy, float lx, float ly);

namespace {
struct Font {
    TTF_Font* ttf = nullptr;   // at the virtual pixel size: measuring
    TTF_Font* real = nullptr;  // at the window's scale: rendering (may be ttf itself)
    float realScale = 0.f;     // the virtual-to-real factor `real` was opened for
    std::string path;
    int size = 0;
    int height = 0;
};
std::map<int, Font> Fonts;
int NextFont = 1;
int BuiltinFont = 0;  // loaded lazily; -1 when none could be loaded
const int BuiltinSize = 16;

// A rendered string, cropped to its inked pixels (none for blank text).
struct CachedText {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;        // texture size in texels
    int left = 0, top = 0;   // where the crop sits in the full rendering, in texels
    float unit = 1.f;        // real pixels per texel
    int virtualWidth = 0;    // TextWidth of the string
    std::list<std::string>::iterator age;
};
const size_t TextCacheCap = 1024;             // entries
const size_t TextCacheByteCap = 48u << 20;    // texture bytes
std::unordered_map<std::string, CachedText> TextCache;
std::list<std::string> TextAges;  // most recently used at the front
size_t TextCacheBytes = 0;

bool TtfReady() {
    if (TTF_WasInit()) return true;
    return TTF_Init() == 0;
}

int Builtin() {
    if (BuiltinFont == 0) {
        BuiltinFont = -1;
        const std::string candidates[] = {ExeDir() + "Files/Common/SVBasicManual.ttf",
                                          ExeDir() + "Files/Common/November.ttf",
                                          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                          "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                                          "/usr/share/fonts/truetype/freefont/FreeSans.ttf"};
        for (const std::string& path : candidates)
            if (int f = LoadFont(path, BuiltinSize)) {
                BuiltinFont = f;
                break;
            }
    }
    return BuiltinFont;
}

int CurrentFontHandle() {
    if (Fonts.count(Draw.font)) return Draw.font;
    return Builtin();
}

Font* FontOf(int handle) {
    auto it = Fonts.find(handle);
    return it == Fonts.end() ? nullptr : &it->second;
}

// Virtual-to-real factor of glyphs (the vertical one: fonts are sized by height).
float GlyphScale() { return Display.ky > 0.f ? Display.ky : 1.f; }

void CloseRealFont(Font& f) {
    if (f.real && f.real != f.ttf) TTF_CloseFont(f.real);
    f.real = nullptr;
    f.realScale = 0.f;
}

// The font face at the window's scale, opened on first use for that scale.
TTF_Font* RealFont(Font& f) {
    const float k = GlyphScale();
    if (f.real && f.realScale == k) return f.real;
    CloseRealFont(f);
    const int px = int(std::lround(float(f.size) * k));
    if (px == f.size || px < 1) {
        f.real = f.ttf;
    } else {
        f.real = TTF_OpenFont(f.path.c_str(), px);
        if (f.real) TTF_SetFontHinting(f.real, TTF_HINTING_LIGHT);
        else f.real = f.ttf;
    }
    f.realScale = k;
    return f.real;
}

std::string CacheKey(int font, const std::string& text) {
    std::string key = std::to_string(font);
    key += '\x01';
    key += text;
    return key;
}

void DropText(std::unordered_map<std::string, CachedText>::iterator it) {
    if (it->second.texture) {
        FlushDraws();
        SDL_DestroyTexture(it->second.texture);
    }
    TextCacheBytes -= size_t(it->second.w) * size_t(it->second.h) * 4u;
    TextAges.erase(it->second.age);
    TextCache.erase(it);
}

int MeasureWidth(Font& f, const std::string& text) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f.ttf, Latin1ToUtf8(text).c_str(), &w, &h) != 0) return 0;
    return w;
}

CachedText* Rendered(const std::string& text) {
    const int handle = CurrentFontHandle();
    const std::string key = CacheKey(handle, text);
    auto it = TextCache.find(key);
    if (it != TextCache.end()) {
        TextAges.splice(TextAges.begin(), TextAges, it->second.age);
        return &it->second;
    }
    Font* f = FontOf(handle);
    if (!f || text.empty() || !Display.renderer) return nullptr;
    TTF_Font* face = RealFont(*f);
    SDL_Surface* s = TTF_RenderUTF8_Blended(face, Latin1ToUtf8(text).c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    CachedText c;
    // Only the inked part becomes a texture: the empty margins would cost fill for nothing.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    if (s->format->format == SDL_PIXELFORMAT_ARGB8888 && SDL_LockSurface(s) == 0) {
        for (int y = 0; y < s->h; ++y) {
            const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if (row[x] >> 24) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        }
        SDL_UnlockSurface(s);
    } else {
        x0 = y0 = 0;
        x1 = s->w - 1;
        y1 = s->h - 1;
    }
    if (x1 >= x0) {
        SDL_Surface* crop = SDL_CreateRGBSurfaceWithFormat(0, x1 - x0 + 1, y1 - y0 + 1, 32, SDL_PIXELFORMAT_ARGB8888);
        if (crop) {
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_Rect from{x0, y0, crop->w, crop->h};
            SDL_BlitSurface(s, &from, crop, nullptr);
            c.texture = SDL_CreateTextureFromSurface(Display.renderer, crop);
            c.w = crop->w;
            c.h = crop->h;
            c.left = x0;
            c.top = y0;
            SDL_FreeSurface(crop);
        }
        if (!c.texture) {
            SDL_FreeSurface(s);
            return nullptr;
        }
        SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_FreeSurface(s);
    // Drawn from a smaller rendering when the real font could not be opened.
    if (face == f->ttf) c.unit = GlyphScale();
    c.virtualWidth = MeasureWidth(*f, text);
    const size_t bytes = size_t(c.w) * size_t(c.h) * 4u;
    while (!TextCache.empty() && (TextCache.size() >= TextCacheCap || TextCacheBytes + bytes > TextCacheByteCap))
        DropText(TextCache.find(TextAges.back()));
    TextAges.push_front(key);
    c.age = TextAges.begin();
    TextCacheBytes += bytes;
    return &(TextCache[key] = c);
}
}  // namespace

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void FreeTextTextures() {
    FlushDraws();
    for (auto& [key, c] : TextCache)
        if (c.texture) SDL_DestroyTexture(c.texture);
    TextCache.clear();
    TextAges.clear();
    TextCacheBytes = 0;
}

int LoadFont(const std::string& path, int pixelSize) {
    if (!TtfReady() || pixelSize <= 0) return 0;
    TTF_Font* t = TTF_OpenFont(path.c_str(), pixelSize);
    if (!t) return 0;
    TTF_SetFontHinting(t, TTF_HINTING_LIGHT);
    const int h = NextFont++;
    Font f;
    f.ttf = t;
    f.path = path;
    f.size = pixelSize;
    f.height = TTF_FontHeight(t);
    Fonts[h] = f;
    return h;
}

void FreeFont(int font) {
    auto it = Fonts.find(font);
    if (it == Fonts.end()) return;
    // Cached strings of this font go with it.
    const std::string prefix = std::to_string(font) + '\x01';
    for (auto c = TextCache.begin(); c != TextCache.end();) {
        auto here = c++;
        if (here->first.compare(0, prefix.size(), prefix) == 0) DropText(here);
    }
    CloseRealFont(it->second);
    TTF_CloseFont(it->second.ttf);
    Fonts.erase(it);
    if (BuiltinFont == font) BuiltinFont = 0;
    if (Draw.font == font) Draw.font = 0;
}

void SetFont(int font) { Draw.font = font; }
int GetFont() { return Draw.font; }

int TextWidth(const std::string& text) {
    if (text.empty()) return 0;
    const int handle = CurrentFontHandle();
    auto cached = TextCache.find(CacheKey(handle, text));
    if (cached != TextCache.end()) return cached->second.virtualWidth;
    Font* f = FontOf(handle);
    return f ? MeasureWidth(*f, text) : 0;
}

int TextHeight(const std::string&) {
    Font* f = FontOf(CurrentFontHandle());
    return f ? f->height : 0;
}

int TextCacheSize() { return int(TextCache.size()); }

void DrawText(float x, float y, const std::string& text) {
    if (!Display.renderer) return;
    CachedText* c = Rendered(text);
    if (!c) return;
    CountDrawCall();
    if (!c->texture) return;  // blank text
    const float a = Draw.alpha < 0 ? 0 : Draw.alpha > 1 ? 1 : Draw.alpha;
    const SDL_Color ink{Uint8(Draw.r), Uint8(Draw.g), Uint8(Draw.b), Uint8(std::lround(a * 255.f))};
    const SDL_BlendMode blend = SdlBlend(Draw.blend == BlendSolid ? BlendAlpha : Draw.blend);
    // The anchor (x, y) is the top-left of the full rendering; the crop sits inside it.
    float ox = RealX(x), oy = RealY(y);
    const float sx = c->unit * std::fabs(Draw.sx), sy = c->unit * std::fabs(Draw.sy);
    const float left = float(c->left) * sx, top = float(c->top) * sy, w = float(c->w) * sx, h = float(c->h) * sy;
    if (Draw.rotation == 0.f && sx == 1.f && sy == 1.f) {
        // Unscaled text lands on whole pixels, one texel per pixel.
        ox = std::floor(ox + 0.5f);
        oy = std::floor(oy + 0.5f);
    }
    if (!UsingSoftwareRenderer()) {
        const SDL_FPoint corners[4] = {TurnAbout(ox, oy, left, top), TurnAbout(ox, oy, left + w, top),
                                       TurnAbout(ox, oy, left + w, top + h), TurnAbout(ox, oy, left, top + h)};
        QueueTexturedQuad(c->texture, blend, corners, 0.f, 0.f, 1.f, 1.f, ink);
        return;
    }
    FlushDraws();
    SDL_SetTextureColorMod(c->texture, ink.r, ink.g, ink.b);
    SDL_SetTextureAlphaMod(c->texture, ink.a);
    SDL_SetTextureBlendMode(c->texture, blend);
    const SDL_FRect dst{ox + left, oy + top, w, h};
    if (Draw.rotation == 0.f) {
        SDL_RenderCopyF(Display.renderer, c->texture, nullptr, &dst);
    } else {
        const SDL_FPoint pivot{-left, -top};
        SDL_RenderCopyExF(Display.renderer, c->texture, nullptr, &dst, Draw.rotation, &pivot, SDL_FLIP_NONE);
    }
}

int TextCacheBytesUsed() { return int(TextCacheBytes); }

}  // namespace plat
