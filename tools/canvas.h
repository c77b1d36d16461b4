// canvas.h - a small floating-point RGBA canvas for the asset generator.
// Shapes are described by signed distance functions (negative inside, in
// pixels), which gives analytic anti-aliased edges at any size. Pixels are
// kept premultiplied; WritePng turns them into straight-alpha 8-bit RGBA.
// Depends on libpng (PNG writing) only.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

struct Vec2 {
    float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec2 a) { return std::sqrt(Dot(a, a)); }

// Straight-alpha colour, channels 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};
Rgba Hex(unsigned rgb, float alpha = 1.0f);
Rgba Mix(Rgba a, Rgba b, float t);
Rgba WithAlpha(Rgba c, float alpha);

inline float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
inline float SmoothStep(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

using Sdf = std::function<float(Vec2)>;
using Paint = std::function<Rgba(Vec2)>;

inline Paint Solid(Rgba c) {
    return [c](Vec2) { return c; };
}
// Linear gradient from colour a at point p0 to colour b at point p1.
Paint Linear(Vec2 p0, Rgba a, Vec2 p1, Rgba b);
// Radial gradient from colour a at the centre to colour b at radius r.
Paint Radial(Vec2 centre, float r, Rgba a, Rgba b);

// Signed distance primitives (all in pixels).
float SdCircle(Vec2 p, Vec2 c, float r);
float SdEllipse(Vec2 p, Vec2 c, Vec2 radii);  // approximate, fine for AA
float SdBox(Vec2 p, Vec2 c, Vec2 half, float round = 0);
float SdSegment(Vec2 p, Vec2 a, Vec2 b, float r);  // capsule
float SdPolygon(Vec2 p, const std::vector<Vec2>& v);
inline float SdUnion(float a, float b) { return std::min(a, b); }
inline float SdCut(float a, float b) { return std::max(a, -b); }
inline float SdIntersect(float a, float b) { return std::max(a, b); }
// Regular star polygon with n points.
std::vector<Vec2> StarPoints(Vec2 c, float outer, float inner, int n, float turn = 0);

class Canvas {
public:
    Canvas(int w, int h);
    int Width() const { return w_; }
    int Height() const { return h_; }

    // Composites paint over the canvas where sdf < 0 (anti-aliased edge,
    // soft widens the edge), inside the clip rectangle (x, y, w, h) whose
    // origin is also the origin of the shape's coordinates.
    void Fill(int cx, int cy, int cw, int ch, const Sdf& sdf, const Paint& paint,
              float opacity = 1.0f, float soft = 1.0f);
    // Same over the whole canvas.
    void Fill(const Sdf& sdf, const Paint& paint, float opacity = 1.0f, float soft = 1.0f) {
        Fill(0, 0, w_, h_, sdf, paint, opacity, soft);
    }
    // Composites another canvas over this one at (x, y).
    void Blit(const Canvas& src, int x, int y, float opacity = 1.0f);
    // Blurred, tinted copy of another canvas's alpha as a soft shadow.
    void Shadow(const Canvas& src, int x, int y, int radius, Rgba colour);

    // Premultiplied access.
    float* At(int x, int y) { return &px_[(static_cast<size_t>(y) * w_ + x) * 4]; }
    const float* At(int x, int y) const { return &px_[(static_cast<size_t>(y) * w_ + x) * 4]; }

    // Writes 8-bit straight-alpha RGBA PNG without any time stamp.
    // Fully transparent pixels are written as (0,0,0,0); an opaque pixel is
    // never pure black, so a renderer's black mask colour cannot punch holes.
    bool WritePng(const std::string& path) const;

private:
    int w_, h_;
    std::vector<float> px_;
};

// A signed distance field sampled on a grid (used for text outlines).
struct DistanceGrid {
    int w = 0, h = 0;
    float scale = 1;  // grid cells per output pixel
    std::vector<float> d;  // in grid cells, negative inside
    // Distance in output pixels at output position p (bilinear).
    float Sample(Vec2 p) const;
};
// Builds a distance grid from a coverage mask (0..1, threshold 0.5).
DistanceGrid MakeDistanceGrid(const std::vector<float>& mask, int w, int h, float scale);
