// clock.cpp — Millis over the platform's clock.
#include "core/clock.h"

#include "platform/platform.h"

uint32_t Millis() { return plat::Millis(); }
