// record.cpp — RecordScore: the finished game joins ScoreList.
#include "scores/record.h"

#include "core/identity.h"
#include "core/program.h"
#include "scores/scores.h"

void RecordScore(int64_t score, int32_t badges, int quit) {
    auto s = std::make_shared<Scores>();
    s->Score = score;
    s->Timestamp = MakeTimestamp();
    s->Badges = badges;
    s->Name = PlayerName;
    for (int i = 1; i <= 30; ++i) s->Best[size_t(i)] = BestTable[i];
    s->Level = 0;
    s->GameMode = Difficulty;
    s->GameFlags = 0;
    s->Quit = quit;
    ScoreList.push_back(s);
    SortNewestFirst(ScoreList);
}
