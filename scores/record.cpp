// record.cpp — RecordScore: the finished game joins ScoreList and the file.
#include "scores/record.h"

#include "core/identity.h"
#include "core/program.h"
#include "platform/platform.h"
#include "present/messages.h"
#include "scores/name_entry.h"
#include "scores/score_file.h"
#include "scores/scores.h"

// Holds the bests copied into each new record and the game kept aside while its name is typed.
RecordState Recording;

bool RecordScore(int64_t score, int32_t badges, int quit, const Replay* replay) {
    auto s = std::make_shared<Scores>();
    s->Score = score;
    s->Timestamp = MakeTimestamp();
    s->Badges = badges;
    s->Name = CutName(Identity.PlayerName);
    // Only entries 1..30 are copied; entry 0 of BestTable is left unused.
    for (int i = 1; i <= 30; ++i) s->Best[size_t(i)] = Recording.BestTable[i];
    s->Level = 0;
    s->GameMode = Program.Difficulty;
    s->GameFlags = 0;
    s->Quit = quit;
    ScoreBook.ScoreList.push_back(s);
    SortNewestFirst(ScoreBook.ScoreList);
    // The replay reaches the disk before its record, under the folder's
    // lock, so no save of another copy sees it without its record.
    const int lock = plat::LockFolder("./");
    bool replaySaved = true;
    if (replay) {
        // The copy takes the record's timestamp and cut name, which ReplayFileName and LoadReplay
        // tie to the record; the caller's replay is left unchanged.
        Replay r = *replay;
        r.timestamp = s->Timestamp;
        r.name = s->Name;
        replaySaved = SaveReplay(*s, r);
    }
    const bool saved = SaveScores();
    if (lock) plat::UnlockFolder(lock);
    // A failed score save returns false even when the replay was written; a failed replay alone
    // only adds a message.
    if (!saved) {
        AddMessage("Your score could not be saved (nuscores.dat)!", 1);
        return false;
    }
    if (!replaySaved) AddMessage("The replay of this game could not be saved.", 1);
    return true;
}

void EnterNameAndRecord(int64_t score, int32_t badges, int quit, const Replay* replay) {
    // The replay is copied in, so the pointer need not outlive this call.
    Recording.GameAwaitingName = WaitingGame{true, score, badges, quit, replay != nullptr, replay ? *replay : Replay()};
    EnterName();
    RecordWaitingGame();
}

void RecordWaitingGame() {
    if (!Recording.GameAwaitingName.waiting) return;
    const WaitingGame g = Recording.GameAwaitingName;
    // The slot is cleared before recording, so a later call, such as the farewell's after
    // EnterNameAndRecord, finds nothing waiting and records the game only once.
    Recording.GameAwaitingName = WaitingGame();
    RecordScore(g.score, g.badges, g.quit, g.hasReplay ? &g.replay : nullptr);
}
