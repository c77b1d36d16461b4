// assets.h — handles of everything loaded for the open display.
//
// Fonts, images and sounds belong to the display, so the program reloads
// them all whenever it rebuilds the display. Every handle is 0 when the
// asset is not loaded.
#pragma once

// Handles of the loaded fonts, images and sounds (0: not loaded).
struct AssetState {
    int FontTable[100] = {};     // (family-1)*10 + size: three families, sizes 0..8
    int ExtraFonts[20] = {};     // the extra fonts, entries 1..7
    int IconStrip = 0;           // icons.png, 64 frames of 16x16, filtered
    int IconStripMasked = 0;     // the same, unfiltered
    int CollectionLogo = 0;      // the collection's logo (farewell screen)
    int SiteLogo = 0;            // the site's logo
    int BadgeStrip = 0;          // badges.png, 16 frames of 64x64
    int BadgeSound = 0;          // open.ogg, the start-up jingle
    int SoundTable[201] = {};    // numbered effects 1..200
    int ChannelTable[260] = {};  // 0-19 music voices, 20-255 effect ring, 256 jingle
    int TitleLogo = 0;           // the game's title logo
    int OrbImage = 0;            // the bubble
};
extern AssetState Assets;

