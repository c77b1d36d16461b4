// text.cpp - FreeType text rasterising for the asset generator.
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

// Returns a mask with ok false if FreeType or the font cannot be opened; a glyph that fails to
// load or render is skipped without moving the pen.
TextMask RenderText(const std::string& fontPath, const std::string& text, int pixelSize,
                    int spacing, int pad) {
    TextMask m;
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return m;
    FT_Face face;
    if (FT_New_Face(lib, fontPath.c_str(), 0, &face)) {
        std::fprintf(stderr, "cannot open font %s\n", fontPath.c_str());
        FT_Done_FreeType(lib);
        return m;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));

    // First pass measures, second pass draws.
    struct Placed {
        int x, y, w, h;
        std::vector<unsigned char> bits;
    };
    std::vector<Placed> glyphs;
    long pen = 0;
    int top = 0, bottom = 0;
    FT_UInt previous = 0;
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(face, ch);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            // Kerning is in 26.6 fixed point, so >>6 keeps whole pixels: −128 becomes −2.
            pen += k.x >> 6;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
            continue;
        FT_GlyphSlot g = face->glyph;
        Placed p;
        p.x = static_cast<int>(pen) + g->bitmap_left;
        // bitmap_top counts up from the baseline, so negating it gives y-down rows with the
        // baseline at 0.
        p.y = -g->bitmap_top;
        p.w = static_cast<int>(g->bitmap.width);
        p.h = static_cast<int>(g->bitmap.rows);
        p.bits.resize(static_cast<size_t>(p.w) * p.h);
        // Copied row by row because FreeType's pitch can exceed the bitmap width.
        for (int r = 0; r < p.h; r++)
            std::copy(g->bitmap.buffer + r * g->bitmap.pitch, g->bitmap.buffer + r * g->bitmap.pitch + p.w,
                      p.bits.begin() + static_cast<long>(r) * p.w);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y + p.h);
        glyphs.push_back(std::move(p));
        pen += (g->advance.x >> 6) + spacing;
        previous = index;
    }
    // right starts at the final pen position, so the last advance and spacing widen the mask; left
    // goes below 0 only for a glyph reaching left of the origin.
    int left = 0, right = static_cast<int>(pen);
    for (const Placed& p : glyphs) {
        left = std::min(left, p.x);
        right = std::max(right, p.x + p.w);
    }
    m.w = right - left + pad * 2;
    m.h = bottom - top + pad * 2;
    // With pad 4 and a tallest ascent of 30 rows (top −30), the baseline is row 34.
    m.baseline = pad - top;
    m.cover.assign(static_cast<size_t>(m.w) * m.h, 0.0f);
    for (const Placed& p : glyphs)
        for (int r = 0; r < p.h; r++)
            for (int c = 0; c < p.w; c++) {
                int x = p.x - left + pad + c, y = p.y + m.baseline + r;
                float& o = m.cover[static_cast<size_t>(y) * m.w + x];
                // Overlapping glyphs keep the larger coverage rather than the sum, so values stay
                // within 0..1.
                o = std::max(o, p.bits[static_cast<size_t>(r) * p.w + c] / 255.0f);
            }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    m.ok = true;
    return m;
}
