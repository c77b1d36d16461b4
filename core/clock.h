// clock.h — the program's millisecond clock, for every folder above the platform.
//
// Reads the platform's clock (the real one, or the virtual clock tests
// install), so timing everywhere follows the same source.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start; wraps around after 2^32.
uint32_t Millis();
