// art.h - the game's pictures: icon strip, badges, bubble, logos.
// Everything is drawn from distance functions (see canvas.h); lettering is
// rasterised from the fonts shipped in Files/Common.
#pragma once

#include <string>

#include "canvas.h"

Canvas MakeIcons();                 // 64 frames of 16 x 16 in one strip
Canvas MakeBadges();                // 16 frames of 64 x 64 in one strip
Canvas MakeOrb();                   // 200 x 200 glossy bubble
// The collection's logo; with fifty set, the anniversary variant.
Canvas MakeCollectionLogo(const std::string& commonDir, bool fifty);
Canvas MakeSiteLogo(const std::string& commonDir);
Canvas MakeTitleLogo(const std::string& commonDir);
// The program's icon, size x size: the hero hanging from a block on a tile.
Canvas MakeProgramIcon(int size);
// The hero as the game draws him: a red square with a black edge.
void DrawHero(Canvas& c, Vec2 centre, float half);
