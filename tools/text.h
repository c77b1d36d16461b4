// text.h - renders a line of text from a TrueType/OpenType file into a
// coverage mask with FreeType, for the logos' lettering.
#pragma once

#include <string>
#include <vector>

struct TextMask {
    int w = 0, h = 0;
    std::vector<float> cover;  // 0..1, row-major
    int baseline = 0;          // row of the baseline
    bool ok = false;
};

// Renders text (ASCII) at pixelSize with extra letter spacing (pixels),
// padded by pad pixels on every side.
TextMask RenderText(const std::string& fontPath, const std::string& text, int pixelSize,
                    int spacing, int pad);
