// Messages and floating score numbers: stacking, colours, expiry after 180
// frames, and the floaters' rise, fade, centring and score.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/assets.h"
#include "core/display.h"
#include "core/program.h"
#include "game/objects.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/messages.h"
#include "tests/harness.h"

namespace {

// The colour helpers read the buffer that Read() fills, row-major as y times w plus x, with red in
// bits 16 to 23, green in 8 to 15 and blue in the low byte.
struct MessagesTest : WindowTest {
    int R(int x, int y) const { return int(px[size_t(y) * size_t(w) + size_t(x)] >> 16 & 255); }
    int G(int x, int y) const { return int(px[size_t(y) * size_t(w) + size_t(x)] >> 8 & 255); }
    int B(int x, int y) const { return int(px[size_t(y) * size_t(w) + size_t(x)] & 255); }
    // The thresholds separate the flashing yellow from white text, whose blue is high, and from
    // the dark bands, whose red and green are low.
    bool Yellow(int x, int y) const { return R(x, y) > 120 && G(x, y) > 120 && B(x, y) < 60; }
    // Topmost real row whose left pixel is yellow (-1 when none).
    int TopYellowRow() const {
        // Only column 1 is checked, so this finds the top of the leftmost band rather than of any
        // glyph.
        for (int y = 0; y < h; ++y)
            if (Yellow(1, y)) return y;
        return -1;
    }
};

}  // namespace

// Message k (from 0, oldest first) sits at virtual y = 960 - 16 - 14k.
TEST_F(MessagesTest, MessagesStackUpwardsOldestLowest) {
    for (int n = 1; n <= 3; ++n) {
        Messages.MessageList.clear();
        BeginFrame(1);
        for (int i = 0; i < n; ++i) AddMessage("Message " + std::to_string(i), 1);
        DrawMessages();
        Read();
        // With three messages the top sits at virtual 960 - 16 - 28 = 916, which the 0.625 scale
        // puts at real row 572.5.
        const double top = (960 - 16 - 14 * (n - 1)) * 0.625;
        EXPECT_NEAR(TopYellowRow(), top, 1.0) << n << " messages";
    }

    Messages.MessageList.clear();
    AddMessage("older", 1);
    // Seventy passes carry the older message beyond its flashing frames, so only the newer one can
    // still be yellow.
    for (int i = 0; i < 70; ++i) DrawMessages();
    AddMessage("newer", 1);
    BeginFrame(1);
    DrawMessages();
    Read();
    // The newer message sits at virtual 930, which is real row 581.25.
    EXPECT_NEAR(TopYellowRow(), (960 - 30) * 0.625, 1.0) << "the new message flashes above the old one";
    // Below the new band (930 + its height), the old message: white text, no yellow.
    bool yellowBelow = false, whiteBelow = false;
    // Real rows 596 to 599 are the bottom band, virtual 953.6 to 960.
    for (int y = 596; y < 600; ++y)
        for (int x = 0; x < 60; ++x) {
            yellowBelow = yellowBelow || Yellow(x, y);
            whiteBelow = whiteBelow || (R(x, y) > 200 && G(x, y) > 200 && B(x, y) > 200);
        }
    EXPECT_FALSE(yellowBelow);
    EXPECT_TRUE(whiteBelow) << "the old message, white on its dark band, sits lowest";
}

TEST_F(MessagesTest, MessageFlashesFor59FramesAndIsDrawn180Times) {
    AddMessage("Saved Screenshot", 1);
    const uint64_t before = plat::DrawCalls();
    // The 181st pass runs after the removal to show that nothing more is drawn.
    for (int pass = 1; pass <= 181; ++pass) {
        BeginFrame(1);
        DrawMessages();
        // Passes 59 and 60 straddle the end of the flash: yellow on the first, none on the second.
        if (pass == 59 || pass == 60) {
            Read();
            bool yellow = false;
            for (int y = 585; y < 600; ++y)
                for (int x = 0; x < 40; ++x) yellow = yellow || Yellow(x, y);
            EXPECT_EQ(yellow, pass == 59) << "pass " << pass;
        }
        if (pass == 179) {
            ASSERT_EQ(Messages.MessageList.size(), 1u);
            EXPECT_EQ(Messages.MessageList.front()->tick, 179);
        }
        if (pass == 180) {
            EXPECT_TRUE(Messages.MessageList.empty()) << "removed in its 180th frame";
        }
    }
    // Two draw calls on each of the 180 frames make 360.
    EXPECT_EQ(plat::DrawCalls() - before, 360u) << "a band and a text on each of 180 frames";
}

TEST_F(MessagesTest, FloaterShowsItsNumberRisesAndFadesButNeverScores) {
    Assets.ExtraFonts[3] = plat::LoadFont(dir.files + "Common/SVBasicManual.ttf", 48);
    Game.GameScore = 10;
    Messages.ScrollX = 100;
    // ScrollX shifts the drawn x, so 400 - 100 = 300 virtual, which is 187.5 real.
    AddFloater(5, 400, 400, 255, 128, 0);
    EXPECT_EQ(Game.GameScore, 10) << "the score is the game's own";
    ASSERT_EQ(Messages.FloaterList.size(), 1u);
    const std::shared_ptr<ore> f = Messages.FloaterList.front();
    // The lifetime counts down from 120, one per DrawFloaters call.
    EXPECT_EQ(f->t, 120);

    DrawFloaters();
    Read();
    // Centred on (300, 399.75) virtual = (187.5, 249.8) real, in orange.
    int left = w, right = -1, top = h, bottom = -1, reddest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (R(x, y) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                reddest = std::max(reddest, R(x, y));
            }
    ASSERT_GE(right, 0);
    EXPECT_NEAR((left + right) / 2.0, 187.5, 3.0);
    EXPECT_NEAR((top + bottom) / 2.0, 249.8, 4.0);
    EXPECT_GE(reddest, 250);

    // After 119 calls the floater is at t = 1, has risen 0.25 per call to y = 370.25, and is drawn
    // at alpha t / 120.
    for (int pass = 2; pass <= 119; ++pass) DrawFloaters();
    ASSERT_EQ(Messages.FloaterList.size(), 1u);
    EXPECT_EQ(f->t, 1);
    EXPECT_DOUBLE_EQ(f->y, 400 - 119 * 0.25);
    EXPECT_FLOAT_EQ(plat::GetAlpha(), 1.f / 120) << "the last visible frame";
    // The 120th call removes it.
    DrawFloaters();
    EXPECT_TRUE(Messages.FloaterList.empty());
    EXPECT_EQ(Game.GameScore, 10);
}
