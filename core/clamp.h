// clamp.h — keeping numbers inside their ranges.
#pragma once

// v lowered to hi, then raised to lo (so lo wins when lo > hi).
int ClampInt(int v, int lo, int hi);
// The same for reals; NaN gives lo.
double ClampFloat(double v, double lo, double hi);
