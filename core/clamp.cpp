// clamp.cpp — keeping numbers inside their ranges.
#include "core/clamp.h"

#include <cmath>

int ClampInt(int v, int lo, int hi) {
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

double ClampFloat(double v, double lo, double hi) {
    // NaN fails both comparisons below and would come back unchanged, so it is sent to lo first.
    if (std::isnan(v)) return lo;
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}
