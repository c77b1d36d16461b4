// sfx.cpp — PlaySfx and the effect ring.
#include "audio/sfx.h"

#include "core/assets.h"
#include "core/clamp.h"
#include "core/settings.h"
#include "platform/platform.h"

SfxState Effects;

void PlaySfx(int n, double rate, double volume, double pan) {
    if (Config.Settings[Sound] <= 0) return;
    if (n < 0 || n > 200 || Assets.SoundTable[n] == 0) return;  // numbers outside the table play nothing
    // The ring position advances before use and runs 21..255, then wraps from 255 back to 20, so
    // slots 0..19 are never taken by effects.
    ++Effects.SfxRingPosition;
    if (Effects.SfxRingPosition >= 256) Effects.SfxRingPosition = 20;
    volume = ClampFloat(volume, 0, 1);
    rate = ClampFloat(rate, 0.25, 4);
    pan = ClampFloat(pan, -1, 1);

    int& slot = Assets.ChannelTable[Effects.SfxRingPosition];
    // A slot still sounding is stopped and given a freshly allocated channel.
    if (slot != 0 && plat::ChannelPlaying(slot)) {
        plat::StopChannel(slot);  // still sounding when the ring came round: cut off
        slot = 0;
    }
    if (slot == 0) slot = plat::AllocChannel();
    plat::CueSound(Assets.SoundTable[n], slot);
    plat::SetChannelVolume(slot, float(VolumeShare(Config.Settings[Master], Config.Settings[Sound]) * volume));
    plat::SetChannelPan(slot, float(pan));
    plat::SetChannelRate(slot, float(rate));
    plat::ResumeChannel(slot);
}

double VolumeShare(int a, int b) {
    // Example: settings 80 and 50 give 4000, so 0.4; a setting of 150 counts as 100.
    const int product = ClampInt(a, 0, 100) * ClampInt(b, 0, 100);
    return product / 100.0 / 100.0;
}
