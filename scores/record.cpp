// record.cpp — RecordScore: the finished game joins ScoreList and the file.
#include "scores/record.h"

#include "core/identity.h"
#include "core/program.h"
#include "present/messages.h"
#include "scores/name_entry.h"
#include "scores/score_file.h"
#include "scores/scores.h"

RecordState Recording;

bool RecordScore(int64_t score, int32_t badges, int quit) {
    auto s = std::make_shared<Scores>();
    s->Score = score;
    s->Timestamp = MakeTimestamp();
    s->Badges = badges;
    s->Name = CutName(Identity.PlayerName);
    for (int i = 1; i <= 30; ++i) s->Best[size_t(i)] = Recording.BestTable[i];
    s->Level = 0;
    s->GameMode = Program.Difficulty;
    s->GameFlags = 0;
    s->Quit = quit;
    ScoreBook.ScoreList.push_back(s);
    SortNewestFirst(ScoreBook.ScoreList);
    if (SaveScores()) return true;
    AddMessage("Your score could not be saved (nuscores.dat)!", 1);
    return false;
}

void EnterNameAndRecord(int64_t score, int32_t badges, int quit) {
    Recording.GameAwaitingName = WaitingGame{true, score, badges, quit};
    EnterName();
    RecordWaitingGame();
}

void RecordWaitingGame() {
    if (!Recording.GameAwaitingName.waiting) return;
    const WaitingGame g = Recording.GameAwaitingName;
    Recording.GameAwaitingName = WaitingGame();
    RecordScore(g.score, g.badges, g.quit);
}
