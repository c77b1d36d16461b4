// assets.cpp — the handle tables of everything loaded for the open display.
#include "core/assets.h"

#include <algorithm>
#include <iterator>

int FontTable[100];
int ExtraFonts[20];
int IconStrip = 0;
int IconStripMasked = 0;
int CollectionLogo = 0;
int SiteLogo = 0;
int BadgeStrip = 0;
int BadgeSound = 0;
int SoundTable[201];
int ChannelTable[260];
int TitleLogo = 0;
int OrbImage = 0;

void ResetAssetState() {
    std::fill(std::begin(FontTable), std::end(FontTable), 0);
    std::fill(std::begin(ExtraFonts), std::end(ExtraFonts), 0);
    std::fill(std::begin(SoundTable), std::end(SoundTable), 0);
    std::fill(std::begin(ChannelTable), std::end(ChannelTable), 0);
    IconStrip = IconStripMasked = CollectionLogo = SiteLogo = 0;
    BadgeStrip = BadgeSound = TitleLogo = OrbImage = 0;
}
