// picture.cpp — where the virtual picture sits in a window, and which
// virtual point is under a window point: plain arithmetic, the same on
// every back end.
#include <algorithm>

#include "platform/platform.h"

namespace plat {

PictureRect FitPicture(int areaW, int areaH, int virtW, int virtH) {
    if (areaW <= 0 || areaH <= 0 || virtW <= 0 || virtH <= 0)
        return {0, 0, std::max(areaW, 0), std::max(areaH, 0)};
    int w = areaW, h = int(int64_t(areaW) * virtH / virtW);
    if (h > areaH) {
        h = areaH;
        w = int(int64_t(areaH) * virtW / virtH);
    }
    if (areaW - w <= areaW / 100 && areaH - h <= areaH / 100) return {0, 0, areaW, areaH};
    return {(areaW - w) / 2, (areaH - h) / 2, w, h};
}

void WindowToVirtual(float wx, float wy, int winW, int winH, int areaW, int areaH, int virtW, int virtH,
                     float& vx, float& vy) {
    const float px = winW > 0 ? wx * float(areaW) / float(winW) : wx;
    const float py = winH > 0 ? wy * float(areaH) / float(winH) : wy;
    const PictureRect r = FitPicture(areaW, areaH, virtW, virtH);
    vx = r.w > 0 ? (px - float(r.x)) * float(virtW) / float(r.w) : 0.f;
    vy = r.h > 0 ? (py - float(r.y)) * float(virtH) / float(r.h) : 0.f;
}

}  // namespace plat
