// text.cpp — TrueType fonts and a bounded cache of rendered strings.
//
// Each (font, string) pair is rendered once, in white, into a texture; a
// draw then costs one textured quad tinted by the current colour. The
// cache drops its least recently used entries beyond its cap. Font 0 is
// the built-in font: the shipped main face at a fixed size.
#include <SDL_ttf.h>

#include <cmath>
#include <list>
#include <map>
#include <unordered_map>

#include "platform/platform.h"
#include "platform/sdl/internal.h"

namespace plat {

namespace {
struct Font {
    TTF_Font* ttf = nullptr;
    int height = 0;
};
std::map<int, Font> Fonts;
int NextFont = 1;
int BuiltinFont = 0;  // loaded lazily; -1 when none could be loaded

struct CachedText {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::list<std::string>::iterator age;
};
const size_t TextCacheCap = 1024;
std::unordered_map<std::string, CachedText> TextCache;
std::list<std::string> TextAges;  // most recently used at the front

bool TtfReady() {
    if (TTF_WasInit()) return true;
    return TTF_Init() == 0;
}

int Builtin() {
    if (BuiltinFont == 0) {
        BuiltinFont = -1;
        const std::string candidates[] = {ExeDir() + "Files/Common/SVBasicManual.ttf",
                                          ExeDir() + "Files/Common/November.ttf",
                                          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
        for (const std::string& path : candidates)
            if (int f = LoadFont(path, 16)) {
                BuiltinFont = f;
                break;
            }
    }
    return BuiltinFont;
}

Font* CurrentFont() {
    auto it = Fonts.find(Draw.font);
    if (it == Fonts.end()) it = Fonts.find(Builtin());
    return it == Fonts.end() ? nullptr : &it->second;
}

std::string CacheKey(const std::string& text) {
    std::string key = std::to_string(Draw.font);
    key += '\x01';
    key += text;
    return key;
}

void DropText(std::unordered_map<std::string, CachedText>::iterator it) {
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    TextAges.erase(it->second.age);
    TextCache.erase(it);
}

CachedText* Rendered(const std::string& text) {
    const std::string key = CacheKey(text);
    auto it = TextCache.find(key);
    if (it != TextCache.end()) {
        TextAges.splice(TextAges.begin(), TextAges, it->second.age);
        return &it->second;
    }
    Font* f = CurrentFont();
    if (!f || text.empty() || !Display.renderer) return nullptr;
    SDL_Surface* s = TTF_RenderUTF8_Blended(f->ttf, Latin1ToUtf8(text).c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    CachedText c;
    c.texture = SDL_CreateTextureFromSurface(Display.renderer, s);
    c.w = s->w;
    c.h = s->h;
    SDL_FreeSurface(s);
    if (!c.texture) return nullptr;
    SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
    while (TextCache.size() >= TextCacheCap) DropText(TextCache.find(TextAges.back()));
    TextAges.push_front(key);
    c.age = TextAges.begin();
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
    for (auto& [key, c] : TextCache)
        if (c.texture) SDL_DestroyTexture(c.texture);
    TextCache.clear();
    TextAges.clear();
}

int LoadFont(const std::string& path, int pixelSize) {
    if (!TtfReady() || pixelSize <= 0) return 0;
    TTF_Font* t = TTF_OpenFont(path.c_str(), pixelSize);
    if (!t) return 0;
    TTF_SetFontHinting(t, TTF_HINTING_LIGHT);
    const int h = NextFont++;
    Fonts[h] = {t, TTF_FontHeight(t)};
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
    TTF_CloseFont(it->second.ttf);
    Fonts.erase(it);
    if (BuiltinFont == font) BuiltinFont = 0;
    if (Draw.font == font) Draw.font = 0;
}

void SetFont(int font) { Draw.font = font; }
int GetFont() { return Draw.font; }

int TextWidth(const std::string& text) {
    Font* f = CurrentFont();
    if (!f || text.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f->ttf, Latin1ToUtf8(text).c_str(), &w, &h) != 0) return 0;
    return w;
}

int TextHeight(const std::string&) {
    Font* f = CurrentFont();
    return f ? f->height : 0;
}

int TextCacheSize() { return int(TextCache.size()); }

void DrawText(float x, float y, const std::string& text) {
    if (!Display.renderer) return;
    CachedText* c = Rendered(text);
    if (!c) return;
    const float w = c->w * Draw.sx * Display.kx, h = c->h * Draw.sy * Display.ky;
    const Uint8 a = Uint8(std::lround((Draw.alpha < 0 ? 0 : Draw.alpha > 1 ? 1 : Draw.alpha) * 255.f));
    SDL_SetTextureColorMod(c->texture, Uint8(Draw.r), Uint8(Draw.g), Uint8(Draw.b));
    SDL_SetTextureAlphaMod(c->texture, a);
    SDL_SetTextureBlendMode(c->texture, SdlBlend(Draw.blend == BlendSolid ? BlendAlpha : Draw.blend));
    const SDL_FRect dst{RealX(x), RealY(y), std::fabs(w), std::fabs(h)};
    if (Draw.rotation == 0.f) {
        SDL_RenderCopyF(Display.renderer, c->texture, nullptr, &dst);
    } else {
        const SDL_FPoint pivot{0, 0};
        SDL_RenderCopyExF(Display.renderer, c->texture, nullptr, &dst, Draw.rotation, &pivot, SDL_FLIP_NONE);
    }
}

}  // namespace plat
