// canvas.cpp - distance-function drawing, compositing, distance transform and
// deterministic PNG output for the asset generator.
#include "canvas.h"

#include <png.h>

#include <cstdio>
#include <limits>

// Unpacks a 0xRRGGBB value into 0..1 channels, for example 0xFF8000 gives r 1, g 128/255 (about
// 0.502) and b 0, with alpha passed through.
Rgba Hex(unsigned rgb, float alpha) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, alpha};
}

// Interpolates every channel, alpha included. t is not clamped, so values outside 0..1 extrapolate
// past a or b.
Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba WithAlpha(Rgba c, float alpha) {
    c.a = alpha;
    return c;
}

// Projects p onto the p0→p1 direction and divides by the squared length, so t is 0 at p0 and 1 at
// p1. Clamping holds the end colours beyond either point. When p0 equals p1 the dot product is 0,
// so a is used everywhere.
Paint Linear(Vec2 p0, Rgba a, Vec2 p1, Rgba b) {
    Vec2 d = p1 - p0;
    float len2 = std::max(1e-6f, Dot(d, d));
    return [=](Vec2 p) { return Mix(a, b, Clamp01(Dot(p - p0, d) / len2)); };
}

// t is the distance from the centre over r, clamped. For example, with r 10 a point 5 px out gets
// the halfway colour.
Paint Radial(Vec2 centre, float r, Rgba a, Rgba b) {
    return [=](Vec2 p) { return Mix(a, b, Clamp01(Length(p - centre) / r)); };
}

float SdCircle(Vec2 p, Vec2 c, float r) { return Length(p - c) - r; }

// k0 is the distance in radius-scaled space (exactly 1 on the outline), and k1 is its gradient
// term. k0(k0-1)/k1 is a first-order distance estimate: with radii (4,2) and q (8,0), k0 is 2 and
// k1 is 0.5, giving 4. At the centre k1 vanishes, so the smaller radius is returned negated.
float SdEllipse(Vec2 p, Vec2 c, Vec2 radii) {
    Vec2 q = p - c;
    float k0 = Length({q.x / radii.x, q.y / radii.y});
    float k1 = Length({q.x / (radii.x * radii.x), q.y / (radii.y * radii.y)});
    if (k1 < 1e-6f) return -std::min(radii.x, radii.y);
    return k0 * (k0 - 1.0f) / k1;
}

// Shrinks the box by round and then subtracts round from the distance, so the corners become arcs
// while the outer extent stays half. For example, half (10,5), round 2 and q (15,0) give qx 7, qy
// -3, then 7 - 2 = 5.
float SdBox(Vec2 p, Vec2 c, Vec2 half, float round) {
    Vec2 q = p - c;
    float qx = std::fabs(q.x) - half.x + round;
    float qy = std::fabs(q.y) - half.y + round;
    float outside = Length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
    return outside + std::min(std::max(qx, qy), 0.0f) - round;
}

// h is the projection of p onto the segment, clamped to its ends. If a equals b the shape is a
// circle of radius r.
float SdSegment(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 pa = p - a, ba = b - a;
    float h = Clamp01(Dot(pa, ba) / std::max(1e-6f, Dot(ba, ba)));
    return Length(pa - ba * h) - r;
}

// The vertex list must not be empty. Unsigned distance is the minimum over all edges, and the sign
// comes from a crossing count.
float SdPolygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, i++) {
        Vec2 e = v[j] - v[i];
        Vec2 w = p - v[i];
        Vec2 b = w - e * Clamp01(Dot(w, e) / std::max(1e-9f, Dot(e, e)));
        d = std::min(d, Dot(b, b));
        // An edge flips the sign when it straddles p's row and p lies on the side matching the
        // edge's direction. An odd number of flips leaves s at -1, so points inside are negative.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Produces 2n vertices pi/n apart, alternating between outer and inner radius, and starting
// straight above c at -pi/2. For n 5 that is 10 points 36 degrees apart.
std::vector<Vec2> StarPoints(Vec2 c, float outer, float inner, int n, float turn) {
    const float pi = 3.14159265358979f;
    std::vector<Vec2> v;
    for (int i = 0; i < n * 2; i++) {
        float a = turn + pi * i / n - pi / 2;
        float r = (i % 2) ? inner : outer;
        v.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return v;
}

// Every pixel starts as zero, which is transparent in premultiplied form.
Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 0.0f) {}

void Canvas::Fill(int cx, int cy, int cw, int ch, const Sdf& sdf, const Paint& paint, float opacity,
                  float soft) {
    int x1 = std::min(w_, cx + cw), y1 = std::min(h_, cy + ch);
    for (int y = std::max(0, cy); y < y1; y++) {
        for (int x = std::max(0, cx); x < x1; x++) {
            // Samples the shape at pixel centres, in coordinates whose origin is the clip corner.
            Vec2 p{x - cx + 0.5f, y - cy + 0.5f};
            float d = sdf(p);
            // Distance 0 gives half coverage. With soft 1 coverage ramps from full at d -0.5 to
            // none at d +0.5; soft 4 spreads the ramp over four pixels.
            float cover = Clamp01(0.5f - d / soft);
            if (cover <= 0) continue;
            Rgba c = paint(p);
            // The paint's straight alpha is combined with coverage and opacity, then composited
            // "over" into premultiplied storage.
            float a = Clamp01(c.a * cover * opacity);
            float* o = At(x, y);
            o[0] = c.r * a + o[0] * (1 - a);
            o[1] = c.g * a + o[1] * (1 - a);
            o[2] = c.b * a + o[2] * (1 - a);
            o[3] = a + o[3] * (1 - a);
        }
    }
}

void Canvas::Blit(const Canvas& src, int x, int y, float opacity) {
    for (int sy = 0; sy < src.h_; sy++) {
        int ty = y + sy;
        if (ty < 0 || ty >= h_) continue;
        for (int sx = 0; sx < src.w_; sx++) {
            int tx = x + sx;
            if (tx < 0 || tx >= w_) continue;
            const float* s = src.At(sx, sy);
            float* o = At(tx, ty);
            float a = s[3] * opacity;
            // The source is already premultiplied, so its colour is scaled by opacity only, not by
            // its alpha again.
            for (int k = 0; k < 3; k++) o[k] = s[k] * opacity + o[k] * (1 - a);
            o[3] = a + o[3] * (1 - a);
        }
    }
}

void Canvas::Shadow(const Canvas& src, int x, int y, int radius, Rgba colour) {
    // Two box blurs of the alpha channel approximate a soft Gaussian.
    int w = src.w_ + radius * 4, h = src.h_ + radius * 4, pad = radius * 2;
    std::vector<float> a(static_cast<size_t>(w) * h, 0.0f), t(a.size());
    for (int sy = 0; sy < src.h_; sy++)
        for (int sx = 0; sx < src.w_; sx++) a[(sy + pad) * w + sx + pad] = src.At(sx, sy)[3];
    auto blur = [&](std::vector<float>& in, std::vector<float>& out, bool horizontal) {
        for (int yy = 0; yy < h; yy++)
            for (int xx = 0; xx < w; xx++) {
                float s = 0;
                for (int k = -radius; k <= radius; k++) {
                    int px = horizontal ? xx + k : xx, py = horizontal ? yy : yy + k;
                    if (px >= 0 && px < w && py >= 0 && py < h) s += in[py * w + px];
                }
                // Samples outside the buffer count as zero, but the divisor stays 2r+1, so edges
                // fade. A radius of 0 leaves the alpha unchanged.
                out[yy * w + xx] = s / (2 * radius + 1);
            }
    };
    // Each pass is a separable box blur. Running two passes gives a smoother, roughly Gaussian
    // falloff.
    for (int pass = 0; pass < 2; pass++) {
        blur(a, t, true);
        blur(t, a, false);
    }
    for (int yy = 0; yy < h; yy++)
        for (int xx = 0; xx < w; xx++) {
            int tx = x + xx - pad, ty = y + yy - pad;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            // colour is straight alpha, so its alpha scales the blurred coverage before
            // compositing "over".
            float sa = a[yy * w + xx] * colour.a;
            float* o = At(tx, ty);
            o[0] = colour.r * sa + o[0] * (1 - sa);
            o[1] = colour.g * sa + o[1] * (1 - sa);
            o[2] = colour.b * sa + o[2] * (1 - sa);
            o[3] = sa + o[3] * (1 - sa);
        }
}

bool Canvas::WritePng(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error longjmps back here, where both structs and the file are released.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, w_, h_, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(w_) * 4);
    for (int y = 0; y < h_; y++) {
        for (int x = 0; x < w_; x++) {
            const float* p = At(x, y);
            // Any pixel whose alpha rounds to 0 is written fully zero, whatever colour it held.
            int a = static_cast<int>(std::lround(Clamp01(p[3]) * 255));
            png_byte* o = &row[static_cast<size_t>(x) * 4];
            if (a == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            int rgb[3];
            for (int k = 0; k < 3; k++)
                rgb[k] = static_cast<int>(std::lround(Clamp01(p[k] / p[3]) * 255));
            // This applies to every pixel with nonzero alpha, not only to opaque ones.
            if (rgb[0] + rgb[1] + rgb[2] == 0) rgb[0] = rgb[1] = rgb[2] = 1;
            o[0] = static_cast<png_byte>(rgb[0]);
            o[1] = static_cast<png_byte>(rgb[1]);
            o[2] = static_cast<png_byte>(rgb[2]);
            o[3] = static_cast<png_byte>(a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The result of fclose is returned so that a failed final flush counts as a failure.
    return std::fclose(f) == 0;
}

namespace {

// One-dimensional squared Euclidean distance transform (lower envelope of
// parabolas) over n samples of f, written to out.
void Edt1d(const double* f, double* out, int n, std::vector<int>& v, std::vector<double>& z) {
    // v holds the vertex positions of the lower envelope's parabolas and z their boundaries. v
    // needs n slots and z needs n+1.
    const double inf = std::numeric_limits<double>::infinity();
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; q++) {
        // s is where the parabola rooted at q meets the one at v[k]. Parabolas that the new one
        // hides are popped by the loop.
        double s = ((f[q] + 1.0 * q * q) - (f[v[k]] + 1.0 * v[k] * v[k])) / (2.0 * (q - v[k]));
        while (s <= z[k]) {
            k--;
            s = ((f[q] + 1.0 * q * q) - (f[v[k]] + 1.0 * v[k] * v[k])) / (2.0 * (q - v[k]));
        }
        k++;
        v[k] = q;
        z[k] = s;
        z[k + 1] = inf;
    }
    k = 0;
    // The second pass walks the boundaries and evaluates the lowest parabola at each q.
    for (int q = 0; q < n; q++) {
        while (z[k + 1] < q) k++;
        double dq = q - v[k];
        out[q] = dq * dq + f[v[k]];
    }
}

// Distance in cells from every cell to the nearest cell where seed is true.
std::vector<float> Edt2d(const std::vector<bool>& seed, int w, int h) {
    // A large finite value stands in for "no seed", because infinities would make the intersection
    // formula NaN. With no seed at all, distances come out near 1e10.
    const double big = 1e20;
    int n = std::max(w, h);
    std::vector<double> g(static_cast<size_t>(w) * h), f(n), out(n);
    std::vector<int> v(n);
    std::vector<double> z(n + 1);
    for (size_t i = 0; i < g.size(); i++) g[i] = seed[i] ? 0.0 : big;
    // Columns run first and rows second. The square root waits until both passes are done, since
    // only squared distances combine across axes.
    for (int x = 0; x < w; x++) {
        for (int y = 0; y < h; y++) f[y] = g[static_cast<size_t>(y) * w + x];
        Edt1d(f.data(), out.data(), h, v, z);
        for (int y = 0; y < h; y++) g[static_cast<size_t>(y) * w + x] = out[y];
    }
    for (int y = 0; y < h; y++) {
        Edt1d(&g[static_cast<size_t>(y) * w], out.data(), w, v, z);
        for (int x = 0; x < w; x++) g[static_cast<size_t>(y) * w + x] = std::sqrt(out[x]);
    }
    return std::vector<float>(g.begin(), g.end());
}

}  // namespace

DistanceGrid MakeDistanceGrid(const std::vector<float>& mask, int w, int h, float scale) {
    std::vector<bool> inside(mask.size()), outside(mask.size());
    for (size_t i = 0; i < mask.size(); i++) {
        inside[i] = mask[i] >= 0.5f;
        outside[i] = !inside[i];
    }
    std::vector<float> toInside = Edt2d(inside, w, h), toOutside = Edt2d(outside, w, h);
    DistanceGrid g;
    g.w = w;
    g.h = h;
    g.scale = scale;
    g.d.resize(mask.size());
    for (size_t i = 0; i < mask.size(); i++)
        g.d[i] = inside[i] ? -(toOutside[i] - 0.5f) : (toInside[i] - 0.5f);
    return g;
}

float DistanceGrid::Sample(Vec2 p) const {
    // Maps output pixels to grid cells and shifts by half a cell onto cell centres. For example,
    // at scale 4, p (1,1) gives 3.5, which lies midway between cells 3 and 4.
    float gx = p.x * scale - 0.5f, gy = p.y * scale - 0.5f;
    int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
    float fx = gx - x0, fy = gy - y0;
    auto at = [&](int x, int y) {
        // Beyond the grid the distance is taken at the nearest edge cell plus the Euclidean offset
        // to it, so it keeps growing outward.
        if (x < 0 || y < 0 || x >= w || y >= h) {
            // Outside the grid: distance to the grid edge plus a margin.
            int cx = std::min(std::max(x, 0), w - 1), cy = std::min(std::max(y, 0), h - 1);
            float extra = Length({static_cast<float>(x - cx), static_cast<float>(y - cy)});
            return d[static_cast<size_t>(cy) * w + cx] + extra;
        }
        return d[static_cast<size_t>(y) * w + x];
    };
    float top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    float bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    // Dividing by scale converts grid cells back to output pixels.
    return (top * (1 - fy) + bottom * fy) / scale;
}
