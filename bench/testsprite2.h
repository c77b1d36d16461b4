// testsprite2.h — SDL's own sprite test as a reference beside our sprite figures.
#pragma once

// The most 32 x 32 alpha-blended sprites SDL's testsprite2 (package
// libsdl2-tests) keeps at 60 frames per second in an 800 x 600 window on the
// opengl renderer; -1 when it is not installed. Takes about 11 s a probe.
int TestSprite2At60();
// The sentence a figure notes beside its own value.
const char* TestSprite2Missing();
