// objects.h — the game's objects and their per-frame steps.
//
// Anchors (ck), bubbles (ll) and ropes (pe) live in three lists of shared
// records; the character, rope sides, level and time bar are plain state.
#pragma once

#include <functional>
#include <list>
#include <memory>

#include "core/random.h"
#include "scores/replay.h"

// An anchor block on the 16-pixel grid.
struct ck {
    int x = 0;  // column; the block's centre is at pixel x * 16
    int y = 0;  // row; centre at pixel y * 16
    int t = 0;  // kind: 2 is drawn yellow, every other kind blue-grey
};

// A bubble.
struct ll {
    int x = 0, y = 0;        // centre, pixels
    int got = 0;             // 0 untouched; from 1 on, the pop animation clock
    int r = 0, g = 0, b = 0; // tint, each 0, 50 or 100
};

// A rope.
struct pe {
    double x = 0, y = 0;    // the tip
    double tx = 0, ty = 0;  // tip movement per flight sub-step
    double px = 0, py = 0;  // the base (follows the character until released)
    int lock = 0;           // 1 once the tip has latched onto an anchor
    int tiplong = 0;        // length counter of the rope
    int midlong = 0;        // position counter of the knot
    int Rel = 0;            // 1 once the player has let go
};

template <class T>
using ObjectList = std::list<std::shared_ptr<T>>;

// Mr Dangleton himself: position and velocity in pixels (per frame).
struct Character {
    double x = 0, y = 0;
    double vx = 0, vy = 0;
};

// One rope side (0 left, 1 right): the rope last fired on it, whether it is
// still held, and whether its controls must be let go before it fires again.
struct RopeSide {
    std::shared_ptr<pe> rope;
    int attached = 0;
    int releaseFirst = 0;
};

// The game being played.
struct GameState {
    ObjectList<ck> AnchorList;   // this level's anchors
    ObjectList<ll> BubbleList;   // this level's bubbles
    ObjectList<pe> RopeList;     // ropes in flight, held or falling
    Character Dangleton;         // Mr Dangleton himself
    RopeSide RopeSides[2];       // left and right
    // The game's own random stream: SetUpLevel seeds it from the level and
    // the difficulty, and only the game draws from it (the wall bounce, the
    // rope's launch), so menus, effects and the music never change a game.
    Random GameRandom;
    Replay GameReplay;           // the game being played, recorded frame by frame (GameTick)
    int GameScore = 0;           // score of the game being played
    int GameEnd = 0;             // 0 while playing, 1 after a time out, 99 after quitting
    int Level = 0;               // level counter, 1 for the first (seeds the layout)
    int TimeLeft = 0;            // frames left on the time bar
    int TimeMax = 0;             // frames of a full bar
    int GameBadges = 0;          // badges earned this game (this game awards none)
    int BubblesCounted = 0;      // bubbles seen by the last bubble pass
    int UntouchedCounted = 0;    // untouched bubbles seen by the last bubble pass
    int UntouchedBefore = 0;     // the pass before that (K: picks the pop sound)
};
extern GameState Game;

// Told the effect number of every pop (tests listen here); may be empty.
extern std::function<void(int effect)> PopSoundHook;

// Frames of a full bar on difficulty d.
int FullTime(int d);
// Frames added for clearing a level on difficulty d.
int LevelBonus(int d);

// Empties the three object lists and forgets the rope sides.
void ClearGameLists();
// Builds level `level` for the current Difficulty and resets the character,
// the ropes and the time bonus.
void SetUpLevel(int level);
// Draws every anchor block.
void DrawAnchors();
// Moves the character one frame (clamp, move, friction, gravity, floor,
// walls) and draws it when draw is set.
void CharacterStep(bool draw);
// Draws the character where he is now.
void DrawCharacter();
// Draws one rope (line and knot) where it is now.
void DrawRope(const pe& rope);
// Draws one bubble: tinted, or swelling, inverted and fading once popped.
void DrawBubble(const ll& bubble);
// What the game reads of the controls in one frame: RopeLeftHeld when the
// left rope's controls are active, RopeRightHeld for the right rope's.
enum RopeControlBits { RopeLeftHeld = 1, RopeRightHeld = 2 };
// The rope control bits of player 1's controls now.
int ReadRopeControls();
// Releases and fires the ropes by the given rope control bits.
void RopeControlsFrom(int held);
// Releases and fires the ropes from the left and right controls of player 1.
void RopeControls();
// Counts, draws, pops and retires the bubbles; draws only when draw is set.
void BubblePass(bool draw);
// Moves, pulls with and retires every rope; draws only when draw is set.
void RopePass(bool draw);
