// shutdown.h — the one way the program ends.
#pragma once

// Saves settings and scores, shows the farewell screen, waits for a key
// and ends the process with status 0. Never returns.
[[noreturn]] void Farewell();
