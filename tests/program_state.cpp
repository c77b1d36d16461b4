// program_state.cpp — the program's state as text, for comparing.
#include "tests/program_state.h"

#include <iterator>
#include <list>
#include <memory>
#include <set>
#include <sstream>

#include "audio/music.h"
#include "audio/sfx.h"
#include "core/assets.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/program.h"
#include "core/random.h"
#include "core/settings.h"
#include "frontend/about.h"
#include "frontend/frontend.h"
#include "game/objects.h"
#include "game/play.h"
#include "input/controls.h"
#include "menus/engine_test.h"
#include "menus/settings_panel.h"
#include "online/online.h"
#include "online/thttp.h"
#include "present/background.h"
#include "present/draw.h"
#include "present/frame.h"
#include "present/messages.h"
#include "scores/name_entry.h"
#include "scores/record.h"
#include "scores/score_file.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "scores/table.h"

namespace {

// Writes values with a separator; arrays, vectors and lists element by element.
struct Out {
    // Every operator<< below appends to this stream, and str() gives the text so far.
    std::ostringstream s;
    std::string str() const { return s.str(); }
};

// All overloads are declared before any body, so each template can reach the others and the struct
// overloads, e.g. a vector of Scores reaching the Scores overload.
template <class T> Out& operator<<(Out& o, const T& v);
template <class T, size_t N> Out& operator<<(Out& o, const T (&a)[N]);
template <class T> Out& operator<<(Out& o, const std::vector<T>& a);
template <class T> Out& operator<<(Out& o, const std::set<T>& a);
template <class T> Out& operator<<(Out& o, const std::shared_ptr<T>& p);
template <class T> Out& operator<<(Out& o, const std::list<std::shared_ptr<T>>& l);
Out& operator<<(Out& o, const std::string& v);
Out& operator<<(Out& o, const ck& c);
Out& operator<<(Out& o, const ll& b);
Out& operator<<(Out& o, const pe& r);
Out& operator<<(Out& o, const ment& m);
Out& operator<<(Out& o, const ore& f);
Out& operator<<(Out& o, const Scores& s);

template <class T>
Out& operator<<(Out& o, const T& v) {
    // Each plain value is followed by a space, so 1 then 23 reads "1 23 " rather than "123". Any
    // type with a stream operator lands here unless a closer overload matches.
    o.s << v << ' ';
    return o;
}
template <class T, size_t N>
Out& operator<<(Out& o, const T (&a)[N]) {
    // Arrays are bracketed and their elements go back through o <<, so nested arrays, strings and
    // structs each keep their own format. For example, an int[3] holding 1, 2, 3 becomes "[1 2 3 ]
    // ".
    o.s << '[';
    for (const T& v : a) o << v;
    o.s << "] ";
    return o;
}
template <class T>
Out& operator<<(Out& o, const std::vector<T>& a) {
    // Vectors, like sets below, take braces, so an empty one still shows as "{} " and a change in
    // length stays visible.
    o.s << '{';
    for (const T& v : a) o << v;
    o.s << "} ";
    return o;
}
template <class T>
Out& operator<<(Out& o, const std::set<T>& a) {
    o.s << '{';
    for (const T& v : a) o << v;
    o.s << "} ";
    return o;
}
template <class T>
Out& operator<<(Out& o, const std::shared_ptr<T>& p) {
    // A null pointer is written as a marker; otherwise the pointed-to value is written, never the
    // address, so two states with equal contents give the same text.
    if (!p) return o << "null";
    return o << *p;
}
template <class T>
Out& operator<<(Out& o, const std::list<std::shared_ptr<T>>& l) {
    // The length comes first, then each element through the shared_ptr overload.
    o << "list" << l.size();
    for (const auto& p : l) o << p;
    return o;
}
Out& operator<<(Out& o, const std::string& v) {
    // Strings are quoted so an empty one still leaves a mark in the text.
    o.s << '"' << v << "\" ";
    return o;
}
Out& operator<<(Out& o, const ck& c) { return o << c.x << c.y << c.t; }
Out& operator<<(Out& o, const ll& b) { return o << b.x << b.y << b.got << b.r << b.g << b.b; }
// Only the members listed here are written, so a member left out never shows up in a comparison.
Out& operator<<(Out& o, const pe& r) {
    return o << r.x << r.y << r.tx << r.ty << r.px << r.py << r.lock << r.tiplong << r.midlong << r.Rel;
}
Out& operator<<(Out& o, const ment& m) { return o << m.tick << m.txt << m.c; }
Out& operator<<(Out& o, const ore& f) { return o << f.n << f.x << f.y << f.t << f.r << f.g << f.b; }
Out& operator<<(Out& o, const Scores& s) {
    o << s.Score << s.Timestamp << s.Badges << s.Name << s.Level << s.GameMode << s.GameFlags << s.Quit;
    // Best is written element by element, without the brackets the array overload would add.
    for (int b : s.Best) o << b;
    return o;
}

// Each describe function writes one header's values in the order they are streamed here, and
// ProgramStateTable pairs it with that header's names.
std::string Settings_() {
    Out o;
    o << Settings << Bindings << DriverGiven << AudioDriverNames;
    return o.str();
}
std::string Identity_() {
    Out o;
    o << WindowTitle << GameFolder << PlayerName;
    return o.str();
}
std::string Log_() {
    Out o;
    o << DebugLog << DebugLogPath;
    return o.str();
}
std::string Random_() {
    Out o;
    // The two words are written one by one, without array brackets.
    o << RandomState[0] << RandomState[1];
    return o.str();
}
std::string Shared_() {
    Out o;
    o << Difficulty << InGame << MouseDriven << ControlPlayers << BadgeCount << OnlineEnabled << GameScore
      << BestTable << OnlineLines << OnlineCount;
    return o.str();
}
std::string Display_() {
    Out o;
    o << ScreenWidth << ScreenHeight << VirtualWidth << VirtualHeight << ModeWidths << ModeHeights << ModeCount
      << FirstFrameShown << DisplayRebuilding << GoodWidth << GoodHeight << GoodDepth << GoodFullscreen
      << GoodRenderer;
    return o.str();
}
std::string Assets_() {
    Out o;
    o << FontTable << ExtraFonts << IconStrip << IconStripMasked << CollectionLogo << SiteLogo << BadgeStrip
      << BadgeSound << SoundTable << ChannelTable << TitleLogo << OrbImage;
    return o.str();
}
std::string Draw_() {
    Out o;
    o << DrawCount << DrawLimit << PointerX << PointerY << PrevPointerX << PrevPointerY << ClickLeft << ClickRight
      << FrameParity;
    return o.str();
}
std::string Frame_() {
    Out o;
    o << Fps << FpsShown << FrameTime << LastPresentTime << ShowOverlay << SettingsOpen << MemoryReclaimed
      << MemoryUsed << FrameLeavesTab << HotKeysQuiet;
    return o.str();
}
std::string SettingsPanel_() {
    Out o;
    o << SettingsSlide;
    return o.str();
}
std::string Messages_() {
    Out o;
    o << MessageList << FloaterList << ScrollX << ScrollY;
    return o.str();
}
std::string Background_() {
    Out o;
    o << BackgroundColour << BackgroundTarget;
    return o.str();
}
std::string Controls_() {
    Out o;
    o << JoyCount << JoyPresent << JoyButtons << HatUsable << JoyNames << JoyAttached << JoyPort << JoyIdentity
      << JoySurveyChanges;
    // Each centre entry goes through o << in turn, after the other joystick values.
    for (const auto& c : JoyCentre) o << c;
    return o.str();
}
std::string Sfx_() {
    Out o;
    o << SfxRingPosition;
    return o.str();
}
std::string Music_() {
    Out o;
    o << MusicSamples << BassCount << LeadCount << AccompanyCount << PatternStore << PatternCount << StretchMode
      << MusicPlaying << MusicSeed << MusicPanSpread << StepLength << NextStepTime << MusicStep << MusicBlock
      << MusicTotal << ChordProgression << CurrentPatterns << CurrentInstruments << Muted << NextMuted << LeadIn
      << MusicRandomState;
    // StepGrid goes last, one voice at a time, after MusicRandomState.
    for (const auto& voice : StepGrid) o << voice;
    return o.str();
}
std::string EngineTest_() {
    Out o;
    o << EngineTestBest;
    return o.str();
}
std::string Scores_() {
    Out o;
    o << ScoreList << OnlineUser << OnlinePassword;
    return o.str();
}
std::string ScoreFile_() {
    Out o;
    o << LoadedRecordCount << ScoreFileUnreadable << ScoresLoaded << ScoreFileKnown << ScoreFileAccount;
    return o.str();
}
std::string Scramble_() {
    Out o;
    o << DefaultScrambleKey;
    return o.str();
}
std::string Table_() {
    Out o;
    o << GraphScroll << SelectedEntry << SubmissionCandidate;
    return o.str();
}
std::string Record_() {
    Out o;
    // Only these four members of the waiting record are written.
    o << GameAwaitingName.waiting << GameAwaitingName.score << GameAwaitingName.badges << GameAwaitingName.quit;
    return o.str();
}
std::string NameEntry_() {
    Out o;
    o << NameEntryActive;
    return o.str();
}
std::string Objects_() {
    Out o;
    // Of the player, only position and velocity are written.
    o << AnchorList << BubbleList << RopeList << Dangleton.x << Dangleton.y << Dangleton.vx << Dangleton.vy;
    // Each rope side adds three values: its rope, whether it is attached, and releaseFirst.
    for (const RopeSide& s : RopeSides) o << s.rope << s.attached << s.releaseFirst;
    o << Level << TimeLeft << TimeMax << GameBadges << BubblesCounted << UntouchedCounted << UntouchedBefore;
    return o.str();
}
std::string Play_() {
    Out o;
    o << GameEnd;
    return o.str();
}
std::string Online_() {
    Out o;
    o << OnlineServer << LoggedIn << LoginFailed << LoginError << FieldFocus << LastFocus << ButtonLatch
      << AutoLoginTried << OnlinePending.kind << OnlinePending.automatic << OnlinePending.difficulty
      << OnlinePending.frames << (OnlinePending.http ? 1 : 0) << RefreshState << Submitted << RefreshError
      << OnlineList << OnlineStash;
    return o.str();
}
std::string Thttp_() {
    Out o;
    o << ThttpConnectTimeoutMs << ThttpReadTimeoutMs << ThttpReplyCap << ThttpTrustFile;
    return o.str();
}
std::string About_() {
    Out o;
    o << AboutLines << AboutCount;
    return o.str();
}
std::string FrontEnd_() {
    Out o;
    o << CurrentTab << SlideStep << ClickLatch << StartLatch << StartHeld << EscapeLatch << FrontEndQuit;
    return o.str();
}

}  // namespace

// The table is built once, on the first call, and the same reference is returned after that; rows
// keep the order listed.
const std::vector<StateRow>& ProgramStateTable() {
    static const std::vector<StateRow> table = {
        {"core/settings.h", {"Settings", "Bindings", "DriverGiven", "AudioDriverNames"}, Settings_},
        {"core/identity.h", {"WindowTitle", "GameFolder", "PlayerName"}, Identity_},
        {"core/log.h", {"DebugLog", "DebugLogPath"}, Log_},
        {"core/random.h", {"RandomState"}, Random_},
        {"core/program.h",
         {"Difficulty", "InGame", "MouseDriven", "ControlPlayers", "BadgeCount", "OnlineEnabled", "GameScore",
          "BestTable", "OnlineLines", "OnlineCount"},
         Shared_},
        {"core/display.h",
         {"ScreenWidth", "ScreenHeight", "VirtualWidth", "VirtualHeight", "ModeWidths", "ModeHeights", "ModeCount",
          "FirstFrameShown", "DisplayRebuilding", "GoodWidth", "GoodHeight", "GoodDepth", "GoodFullscreen",
          "GoodRenderer"},
         Display_},
        {"core/assets.h",
         {"FontTable", "ExtraFonts", "IconStrip", "IconStripMasked", "CollectionLogo", "SiteLogo", "BadgeStrip",
          "BadgeSound", "SoundTable", "ChannelTable", "TitleLogo", "OrbImage"},
         Assets_},
        {"present/draw.h",
         {"DrawCount", "DrawLimit", "PointerX", "PointerY", "PrevPointerX", "PrevPointerY", "ClickLeft",
          "ClickRight", "FrameParity"},
         Draw_},
        {"present/frame.h",
         {"Fps", "FpsShown", "FrameTime", "LastPresentTime", "ShowOverlay", "SettingsOpen", "MemoryReclaimed",
          "MemoryUsed", "FrameLeavesTab", "HotKeysQuiet"},
         Frame_},
        {"present/messages.h", {"MessageList", "FloaterList", "ScrollX", "ScrollY"}, Messages_},
        {"present/background.h", {"BackgroundColour", "BackgroundTarget"}, Background_},
        {"input/controls.h",
         {"JoyCount", "JoyPresent", "JoyButtons", "JoyCentre", "HatUsable", "JoyNames", "JoyAttached", "JoyPort",
          "JoyIdentity", "JoySurveyChanges"},
         Controls_},
        {"audio/sfx.h", {"SfxRingPosition"}, Sfx_},
        {"audio/music.h",
         {"MusicSamples", "BassCount", "LeadCount", "AccompanyCount", "PatternStore", "PatternCount", "StretchMode",
          "MusicPlaying", "MusicSeed", "MusicPanSpread", "StepLength", "NextStepTime", "MusicStep", "MusicBlock",
          "MusicTotal", "ChordProgression", "CurrentPatterns", "CurrentInstruments", "Muted", "NextMuted", "LeadIn",
          "StepGrid", "MusicRandomState"},
         Music_},
        {"menus/engine_test.h", {"EngineTestBest"}, EngineTest_},
        {"scores/scores.h", {"ScoreList", "OnlineUser", "OnlinePassword"}, Scores_},
        {"scores/score_file.h", {"LoadedRecordCount", "ScoreFileUnreadable", "ScoresLoaded", "ScoreFileKnown", "ScoreFileAccount"},
         ScoreFile_},
        {"scores/scramble.h", {"DefaultScrambleKey"}, Scramble_},
        {"scores/table.h", {"GraphScroll", "SelectedEntry", "SubmissionCandidate"}, Table_},
        {"scores/name_entry.h", {"NameEntryActive"}, NameEntry_},
        {"scores/record.h", {"GameAwaitingName"}, Record_},
        {"game/objects.h",
         {"AnchorList", "BubbleList", "RopeList", "Dangleton", "RopeSides", "Level", "TimeLeft", "TimeMax",
          "GameBadges", "BubblesCounted", "UntouchedCounted", "UntouchedBefore"},
         Objects_},
        {"game/play.h", {"GameEnd"}, Play_},
        {"menus/settings_panel.h", {"SettingsSlide"}, SettingsPanel_},
        {"online/online.h",
         {"OnlineServer", "LoggedIn", "LoginFailed", "LoginError", "FieldFocus", "LastFocus", "ButtonLatch",
          "AutoLoginTried", "OnlinePending", "RefreshState", "Submitted", "RefreshError", "OnlineList", "OnlineStash"},
         Online_},
        {"online/thttp.h", {"ThttpConnectTimeoutMs", "ThttpReadTimeoutMs", "ThttpReplyCap", "ThttpTrustFile"}, Thttp_},
        {"frontend/about.h", {"AboutLines", "AboutCount"}, About_},
        {"frontend/frontend.h",
         {"CurrentTab", "SlideStep", "ClickLatch", "StartLatch", "StartHeld", "EscapeLatch", "FrontEndQuit"},
         FrontEnd_},
    };
    return table;
}

std::string DescribeProgramState() {
    std::string all;
    // Rows are joined in table order, each as its header path, a colon and the describe text. For
    // example, the log row starts with "core/log.h: " and ends with a newline.
    for (const StateRow& row : ProgramStateTable()) all += std::string(row.subsystem) + ": " + row.describe() + "\n";
    return all;
}
