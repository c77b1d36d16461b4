// assets.h — handles of everything loaded for the open display.
//
// Fonts, images and sounds belong to the display, so the program reloads
// them all whenever it rebuilds the display. Every handle is 0 when the
// asset is not loaded.
#pragma once

extern int FontTable[100];    // (family-1)*10 + size: three families, sizes 0..8
extern int ExtraFonts[20];    // the extra fonts, entries 1..7
extern int IconStrip;         // icons.png, 64 frames of 16x16, filtered
extern int IconStripMasked;   // the same, unfiltered
extern int CollectionLogo;    // the collection's logo (farewell screen)
extern int SiteLogo;          // the site's logo
extern int BadgeStrip;        // badges.png, 16 frames of 64x64
extern int BadgeSound;        // open.ogg, the start-up jingle
extern int SoundTable[201];   // numbered effects 1..200
extern int ChannelTable[260]; // 0-19 music voices, 20-255 effect ring, 256 jingle
extern int TitleLogo;         // the game's title logo
extern int OrbImage;          // the bubble

// Forgets every handle above (start-up state).
void ResetAssetState();
