// engine_test.cpp — the engine self-test.
#include "menus/engine_test.h"

void EngineTest(int, double) {}
