// fuzz_setup_file — the Setup.ini reader on any bytes.
//
// Whatever the file holds, every value read stays in its range, the file
// written from it reads back to the same values, and writing that again
// gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/settings.h"
#include "core/setup_file.h"

static void Fresh() {
    Config = {};
    Config.AudioDriverNames = {"pulseaudio", "alsa", "dummy"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fresh();
    ApplySetupText(std::string(reinterpret_cast<const char*>(data), size));
    const bool inRange = Config.Settings[Master] >= 0 && Config.Settings[Master] <= VolumeMax && Config.Settings[Sound] >= 0 &&
                         Config.Settings[Sound] <= VolumeMax && Config.Settings[Music] >= 0 && Config.Settings[Music] <= VolumeMax &&
                         Config.Settings[Width] >= 0 && Config.Settings[Width] <= ScreenSizeMax && Config.Settings[Height] >= 0 &&
                         Config.Settings[Height] <= ScreenSizeMax && (Config.Settings[Fullscreen] == 0 || Config.Settings[Fullscreen] == 1) &&
                         (Config.Settings[ESS] == 0 || Config.Settings[ESS] == 1) && Config.Settings[GfxEngine] >= 0 &&
                         Config.Settings[GfxEngine] <= 2 && Config.Settings[AudioDriver] >= 0 && Config.Settings[AudioDriver] <= 2;
    if (!inRange) std::abort();
    for (int i = 0; i <= 100; ++i)
        if (Config.Bindings[i] != 0 && !BindingValueValid(Config.Bindings[i])) std::abort();
    // Written, read back, written again: the same values and the same bytes
    // from then on. (The first write may differ: slots bound to 0 are not
    // written, so they take their defaults when read back.)
    const std::string first = SetupText();
    Fresh();
    ApplySetupText(first);
    const std::string written = SetupText();
    Fresh();
    ApplySetupText(written);
    if (SetupText() != written) std::abort();
    return 0;
}
