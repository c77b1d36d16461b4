// text.cpp — TrueType fonts and a bounded cache of rendered strings.
//
// Fonts are measured in virtual units but rendered at the window's real
// scale, so text stays sharp. Each (font, string) is rendered once, cropped
// and packed into a shared atlas page: a draw is one tinted quad, and text
// on a page batches together. Depends on SDL2_ttf and display.cpp's batch.
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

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

// A rendered string: its texels on an atlas page (or in a texture of its
// own when too big for a page), cropped to its inked pixels.
struct CachedText {
    int page = -1;               // atlas page, -1 when it has its own texture (or is blank)
    SDL_Texture* own = nullptr;  // the texture of a string too big for a page
    SDL_Rect src{0, 0, 0, 0};    // its texels
    int left = 0, top = 0;       // where the crop sits in the full rendering, in texels
    float unit = 1.f;            // real pixels per texel
    int virtualWidth = 0;        // TextWidth of the string
};

// One atlas page, filled shelf by shelf.
struct AtlasPage {
    SDL_Texture* texture = nullptr;
    int shelfY = 0, shelfH = 0, x = 0;  // the open shelf and the next free column on it
    uint64_t lastUse = 0;               // use clock of its latest draw
    std::vector<std::string> keys;      // strings placed on it
};

const int PageSize = 1024;        // texels a side
const size_t MaxPages = 4;        // 16 MB of pages at most
const size_t MaxOwn = 16;         // strings with a texture of their own
const size_t TextCacheCap = 2048; // strings held
std::vector<AtlasPage> Pages;
std::unordered_map<std::string, CachedText> TextCache;
std::list<std::string> OwnAges;   // own-texture strings, most recently used first
size_t OwnBytes = 0;
uint64_t UseClock = 0;
CachedText BlankText;             // what blank strings draw: nothing

bool TtfReady() {
    if (TTF_WasInit()) return true;
    return TTF_Init() == 0;
}

// The built-in font behind handle 0: the shipped main face, else a system face.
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
    if (it->second.own) {
        FlushDraws();
        SDL_DestroyTexture(it->second.own);
        OwnBytes -= size_t(it->second.src.w) * size_t(it->second.src.h) * 4u;
        OwnAges.remove(it->first);
    }
    TextCache.erase(it);
}

// Empties a page: its strings leave the cache and its space is reused.
void RecyclePage(size_t index) {
    FlushDraws();
    AtlasPage& page = Pages[index];
    for (const std::string& key : page.keys) {
        auto it = TextCache.find(key);
        if (it != TextCache.end() && it->second.page == int(index)) TextCache.erase(it);
    }
    page.keys.clear();
    page.shelfY = page.shelfH = page.x = 0;
}

size_t LeastRecentPage() {
    size_t oldest = 0;
    for (size_t i = 1; i < Pages.size(); ++i)
        if (Pages[i].lastUse < Pages[oldest].lastUse) oldest = i;
    return oldest;
}

// Finds room for w x h texels on a page; false when this page is full.
bool PlaceOnPage(AtlasPage& page, int w, int h, SDL_Point& at) {
    if (page.x + w > PageSize) {
        page.shelfY += page.shelfH;
        page.shelfH = 0;
        page.x = 0;
    }
    if (page.shelfY + h > PageSize || w > PageSize) return false;
    at = {page.x, page.shelfY};
    page.x += w;
    page.shelfH = std::max(page.shelfH, h);
    return true;
}

// A page with room for w x h texels (adding or emptying one as needed); -1 on failure.
int PageWithRoom(int w, int h, SDL_Point& at) {
    for (size_t i = 0; i < Pages.size(); ++i)
        if (PlaceOnPage(Pages[i], w, h, at)) return int(i);
    if (Pages.size() < MaxPages) {
        AtlasPage page;
        page.texture = SDL_CreateTexture(Display.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                         PageSize, PageSize);
        if (page.texture) {
            SDL_SetTextureBlendMode(page.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(page.texture, SDL_ScaleModeLinear);
            Pages.push_back(page);
            if (PlaceOnPage(Pages.back(), w, h, at)) return int(Pages.size() - 1);
        }
    }
    if (Pages.empty()) return -1;
    const size_t oldest = LeastRecentPage();
    RecyclePage(oldest);
    return PlaceOnPage(Pages[oldest], w, h, at) ? int(oldest) : -1;
}

// Puts the cropped rendering on a page with a transparent border of one texel,
// so smooth scaling never picks up a neighbour. False when it does not fit.
bool StoreOnPage(const std::string& key, SDL_Surface* crop, CachedText& c) {
    if (crop->w + 2 > PageSize || crop->h + 2 > PageSize / 2) return false;
    SDL_Point at;
    const int page = PageWithRoom(crop->w + 2, crop->h + 2, at);
    if (page < 0) return false;
    SDL_Surface* padded = SDL_CreateRGBSurfaceWithFormat(0, crop->w + 2, crop->h + 2, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!padded) return false;
    SDL_FillRect(padded, nullptr, 0);
    SDL_Rect inside{1, 1, crop->w, crop->h};
    SDL_SetSurfaceBlendMode(crop, SDL_BLENDMODE_NONE);  // copied as it is, not blended onto the border
    SDL_BlitSurface(crop, nullptr, padded, &inside);
    FlushDraws();  // queued quads may still read this page
    const SDL_Rect dst{at.x, at.y, padded->w, padded->h};
    const bool ok = SDL_UpdateTexture(Pages[size_t(page)].texture, &dst, padded->pixels, padded->pitch) == 0;
    SDL_FreeSurface(padded);
    if (!ok) return false;
    c.page = page;
    c.src = {at.x + 1, at.y + 1, crop->w, crop->h};
    Pages[size_t(page)].keys.push_back(key);
    return true;
}

// Gives a string too big for a page a texture of its own (a few at most).
bool StoreOwn(const std::string& key, SDL_Surface* crop, CachedText& c) {
    while (OwnAges.size() >= MaxOwn) {
        auto oldest = TextCache.find(OwnAges.back());
        if (oldest == TextCache.end()) OwnAges.pop_back();
        else DropText(oldest);
    }
    c.own = SDL_CreateTextureFromSurface(Display.renderer, crop);
    if (!c.own) return false;
    SDL_SetTextureBlendMode(c.own, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(c.own, SDL_ScaleModeLinear);
    c.src = {0, 0, crop->w, crop->h};
    OwnBytes += size_t(crop->w) * size_t(crop->h) * 4u;
    OwnAges.push_front(key);
    return true;
}

int MeasureWidth(Font& f, const std::string& text) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f.ttf, Latin1ToUtf8(text).c_str(), &w, &h) != 0) return 0;
    return w;
}

// The inked part of a rendering (w 0 when blank).
SDL_Rect InkedPart(SDL_Surface* s) {
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_LockSurface(s) != 0) return {0, 0, s->w, s->h};
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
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
    if (x1 < x0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Marks a string as used now.
void Touch(const std::string& key, CachedText& c) {
    if (c.page >= 0) Pages[size_t(c.page)].lastUse = ++UseClock;
    if (c.own) OwnAges.splice(OwnAges.begin(), OwnAges, std::find(OwnAges.begin(), OwnAges.end(), key));
}

CachedText* Rendered(const std::string& text) {
    const int handle = CurrentFontHandle();
    const std::string key = CacheKey(handle, text);
    auto it = TextCache.find(key);
    if (it != TextCache.end()) {
        Touch(key, it->second);
        return &it->second;
    }
    Font* f = FontOf(handle);
    if (!f || text.empty() || !Display.renderer) return nullptr;
    if (TextCache.size() >= TextCacheCap && !Pages.empty()) RecyclePage(LeastRecentPage());
    TTF_Font* face = RealFont(*f);
    SDL_Surface* s = TTF_RenderUTF8_Blended(face, Latin1ToUtf8(text).c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    CachedText c;
    c.virtualWidth = MeasureWidth(*f, text);
    // Drawn from a smaller rendering when the real font could not be opened.
    if (face == f->ttf) c.unit = GlyphScale();
    const SDL_Rect ink = InkedPart(s);
    if (ink.w == 0) {
        // Blank text has nothing to draw and is not worth a place in the cache.
        SDL_FreeSurface(s);
        return &BlankText;
    }
    bool stored = false;
    c.left = ink.x;
    c.top = ink.y;
    SDL_Surface* crop = SDL_CreateRGBSurfaceWithFormat(0, ink.w, ink.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (crop) {
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        SDL_Rect from = ink;
        SDL_BlitSurface(s, &from, crop, nullptr);
        stored = StoreOnPage(key, crop, c) || StoreOwn(key, crop, c);
        SDL_FreeSurface(crop);
    }
    SDL_FreeSurface(s);
    if (!stored) return nullptr;
    CachedText& entry = TextCache[key] = c;
    Touch(key, entry);
    return &entry;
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
        if (c.own) SDL_DestroyTexture(c.own);
    for (AtlasPage& page : Pages)
        if (page.texture) SDL_DestroyTexture(page.texture);
    Pages.clear();
    TextCache.clear();
    OwnAges.clear();
    OwnBytes = 0;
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
    SDL_Texture* texture = c->page >= 0 ? Pages[size_t(c->page)].texture : c->own;
    if (!texture) return;  // blank text
    const float a = Draw.alpha < 0 ? 0 : Draw.alpha > 1 ? 1 : Draw.alpha;
    const SDL_Color ink{Uint8(Draw.r), Uint8(Draw.g), Uint8(Draw.b), Uint8(std::lround(a * 255.f))};
    const SDL_BlendMode blend = SdlBlend(Draw.blend == BlendSolid ? BlendAlpha : Draw.blend);
    // The anchor (x, y) is the top-left of the full rendering; the crop sits inside it.
    float ox = RealX(x), oy = RealY(y);
    const float sx = c->unit * std::fabs(Draw.sx), sy = c->unit * std::fabs(Draw.sy);
    const float left = float(c->left) * sx, top = float(c->top) * sy;
    const float w = float(c->src.w) * sx, h = float(c->src.h) * sy;
    if (Draw.rotation == 0.f && sx == 1.f && sy == 1.f) {
        // Unscaled text lands on whole pixels, one texel per pixel.
        ox = std::floor(ox + 0.5f);
        oy = std::floor(oy + 0.5f);
    }
    if (!UsingSoftwareRenderer()) {
        int tw = PageSize, th = PageSize;
        if (c->own) SDL_QueryTexture(c->own, nullptr, nullptr, &tw, &th);
        const SDL_FPoint corners[4] = {TurnAbout(ox, oy, left, top), TurnAbout(ox, oy, left + w, top),
                                       TurnAbout(ox, oy, left + w, top + h), TurnAbout(ox, oy, left, top + h)};
        QueueTexturedQuad(texture, blend, corners, float(c->src.x) / float(tw), float(c->src.y) / float(th),
                          float(c->src.x + c->src.w) / float(tw), float(c->src.y + c->src.h) / float(th), ink);
        return;
    }
    FlushDraws();
    SDL_SetTextureColorMod(texture, ink.r, ink.g, ink.b);
    SDL_SetTextureAlphaMod(texture, ink.a);
    SDL_SetTextureBlendMode(texture, blend);
    const SDL_FRect dst{ox + left, oy + top, w, h};
    if (Draw.rotation == 0.f) {
        SDL_RenderCopyF(Display.renderer, texture, &c->src, &dst);
    } else {
        const SDL_FPoint pivot{-left, -top};
        SDL_RenderCopyExF(Display.renderer, texture, &c->src, &dst, Draw.rotation, &pivot, SDL_FLIP_NONE);
    }
}

int TextCacheBytesUsed() { return int(Pages.size() * size_t(PageSize) * size_t(PageSize) * 4u + OwnBytes); }

}  // namespace plat
