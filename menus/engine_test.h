// engine_test.h — measuring how many sprites this machine draws at speed.
#pragma once

// Draws growing numbers of invisible sprites and sets DrawLimit from the
// largest count that held the target frame rate.
void EngineTest(int target, double scale);
