// frontend.cpp — the title and menu loop: panel, tabs, About, start prompt,
// difficulty, starting a game and taking it back, Escape to quit.
#include "frontend/frontend.h"

#include "audio/sfx.h"
#include "core/assets.h"
#include "core/clock.h"
#include "core/display.h"
#include "core/program.h"
#include "core/settings.h"
#include "frontend/about.h"
#include "game/play.h"
#include "game/watch.h"
#include "input/controls.h"
#include "menus/settings_panel.h"
#include "online/online.h"
#include "platform/platform.h"
#include "present/background.h"
#include "present/draw.h"
#include "present/frame.h"
#include "present/messages.h"
#include "scores/replay.h"
#include "scores/scores.h"
#include "scores/table.h"

FrontEndState Front;
void (*RunGame)() = PlayGame;
void (*RunWatch)(const Replay& r, const Scores& s) = WatchReplay;

static void StartGame() {
    PlaySfx(98, 1.5, 1, 0);
    if (Assets.ChannelTable[1] && plat::ChannelPlaying(Assets.ChannelTable[1])) {
        plat::StopChannel(Assets.ChannelTable[1]);
        Assets.ChannelTable[1] = 0;
    }
    Program.InGame = 1;
    if (Program.MouseDriven == 0) plat::MovePointer(float(Screen.VirtualWidth), float(Screen.VirtualHeight));
    RunGame();
    Program.InGame = 0;
    Front.EscapeLatch = 1;
    Front.StartLatch = 1;
    Front.SlideStep = 0;
    TableView.GraphScroll = 0;
    TableView.SelectedEntry = 0;
}

// Layout of this frame.
struct Layout {
    int panelWidth, offset, panelX, cx, cy;
};

static void ChooseTab(const Layout& l) {
    if (Online.FieldFocus != 0) return;
    const int W3 = int(l.panelWidth * 0.3);
    const bool left = plat::MouseDown(1);
    int want = -1;
    if (plat::KeyDown(Key1) || plat::KeyDown(KeyF1) || (left && MouseOver(l.panelX, 5, W3, 50))) want = 0;
    else if (Program.OnlineEnabled == 1 && (plat::KeyDown(Key2) || plat::KeyDown(KeyF2) ||
                                    (left && MouseOver(l.panelX + int(l.panelWidth * 0.33), 5, W3, 50))))
        want = 1;
    else if (plat::KeyDown(Key3) || plat::KeyDown(KeyF3) ||
             (left && MouseOver(l.panelX + int(l.panelWidth * 0.66), 5, W3, 50)))
        want = 2;
    if (want < 0 || Front.ClickLatch != 0) return;
    if (want != Front.CurrentTab) TableView.KeyRow = 0;  // a row chosen on one table means nothing on another
    Front.CurrentTab = want;
    PlaySfx(98, 2, 1, 0);
    Front.ClickLatch = 1;
}

static void DrawPanel(const Layout& l) {
    const int H = Screen.VirtualHeight;
    SetInk(0, 0, 0, 0.5);
    plat::DrawRect(float(l.panelX), 5, float(l.panelWidth), float(H - 10));
    SetInk(255, 255, 255, 0.3);
    plat::DrawRect(float(l.panelX), 5, float(l.panelWidth), 35);
    UseFont(1, 2);
    const struct { int tab; double at; const char* label; } tabs[] = {
        {0, 0.2, "1.Hiscore"}, {1, 0.5, "2.Online"}, {2, 0.8, "3.About"}};
    for (const auto& t : tabs) {
        if (t.tab == 1 && Program.OnlineEnabled != 1) continue;
        if (Front.CurrentTab == t.tab) SetInk(255, 255, 255, 1);
        else SetInk(0, 0, 0, 1);
        PrintAt(int(l.panelX + l.panelWidth * t.at), 23, t.label, 1, 1);
    }
}

static void DrawTabs(const Layout& l) {
    const int titleX = l.panelX + l.panelWidth / 2;
    SetInk(255, 255, 255, 1);
    DrawScoreTable(ScoreBook.ScoreList, l.panelX, l.panelWidth, Program.Difficulty, 0, 0, Front.CurrentTab == 0 ? 1 : 0);
    SetInk(255, 255, 255, 1);
    UseFont(1, 7);
    if (Front.CurrentTab == 0) {
        Backdrop.BackgroundTarget[0] = 0.2f, Backdrop.BackgroundTarget[1] = 0.0f, Backdrop.BackgroundTarget[2] = 1.0f;
        PrintAt(titleX, 50, "Hiscores", 1, 0);
        UseFont(1, 1);
        SetInk(200, 200, 255, 1);
        PrintAt(titleX, 112, "Click a score, or pick one with Left/Right", 1, 0);
        PrintAt(titleX, 128, "and Enter, to watch the game", 1, 0);
        SetInk(255, 255, 255, 1);
    }
    if (Front.CurrentTab == 1) {
        // Reachable only when OnlineEnabled is 1 (a build that names a score server).
        Backdrop.BackgroundTarget[0] = 0.0f, Backdrop.BackgroundTarget[1] = 1.0f, Backdrop.BackgroundTarget[2] = 0.2f;
        PrintAt(titleX, 50, "Online", 1, 0);
        OnlineTab(l.panelX, l.panelWidth);
    }
    if (Program.OnlineEnabled == 1) OnlineTableStep(l.panelX, l.panelWidth, Front.CurrentTab == 1 ? 1 : 0);
    SetInk(255, 255, 255, 1);
    UseFont(1, 7);
    if (Front.CurrentTab == 2) {
        PrintAt(titleX, 50, "About", 1, 0);
        UseFont(1, 2);
        Backdrop.BackgroundTarget[0] = 0.0f, Backdrop.BackgroundTarget[1] = 0.2f, Backdrop.BackgroundTarget[2] = 1.0f;
        const std::vector<std::string> lines = AboutLinesToFit(l.panelWidth);
        for (size_t i = 0; i < lines.size(); ++i) PrintAt(titleX, 115 + 20 * int(i), lines[i], 1, 0);
    }
}

static void DrawCornerHints() {
    const bool small = Screen.ScreenWidth < 900;
    ResetDrawState();
    SetInk(255, 255, 255, 1);
    UseFont(2, small ? 4 : 3);
    if (Config.Settings[Width] == 800 && Millis() % 800 < 400) SetInk(255, 255, 0);
    PrintAt(4, 4, "Hit [Tab] for settings", 0, 0);
    SetInk(180, 255, 180);
    UseFont(2, small ? 3 : 2);
    PrintAt(4, 35, "Redefine Controls", 0, 0);
    PrintAt(4, 55, "Audio Options", 0, 0);
    PrintAt(4, 75, "and Hi-Def gaming!", 0, 0);
}

// True when a start input is down for any of the four players.
static bool StartInputDown() {
    static const int controls[] = {ControlButton1, ControlButton2, ControlButton3, ControlButton4, ControlUp, ControlDown};
    for (int p = 1; p <= 4; ++p)
        for (int c : controls)
            if (ControlValue(c, p) != 0) return true;
    return plat::KeyDown(KeyEnter);
}

// The settings panel is away (closed, or nearly so): no start input counts
// while it hangs over the title, opening or closing.
static bool PanelAway() { return Panel.SettingsSlide < -250; }

static bool MayStart() {
    return Front.StartHeld == 1 && Front.StartLatch == 0 && PanelAway() && Online.FieldFocus == 0;
}

static void StartPrompt(const Layout& l) {
    if (Program.MouseDriven == 0) {
        SetInk(255, 255, 255, 1);
        UseFontHandle(Assets.ExtraFonts[7]);
        PrintAt(l.cx, l.cy + l.offset, "Press Start (" + KeyName(Config.Bindings[ControlButton1]) + ") To Begin", 1, 1);
        if (MayStart()) StartGame();
        Front.StartHeld = StartInputDown() ? 1 : 0;
        if (Front.StartHeld == 0) Front.StartLatch = 0;
        return;
    }
    SetInk(255, 150, 150);
    if (MouseOver(l.cx - 200, l.cy + l.offset - 40, 400, 80)) {
        SetInk(255, 255, 255);
        if (MayStart()) StartGame();
    }
    UseFontHandle(Assets.ExtraFonts[7]);
    PrintAt(l.cx, l.cy + l.offset, "Click Here to Start", 1, 1);
    Front.StartHeld = plat::MouseDown(1) ? 1 : 0;
    if (Front.StartHeld == 0) Front.StartLatch = 0;
}

static void ChooseDifficulty(const Layout& l) {
    static const char* const labels[] = {"Easy", "Medium", "Hard"};
    UseFont(2, 6);
    for (int k = 0; k < 3; ++k) {
        const int y = l.cy + 200 + 50 * k - l.offset;
        SetInk(255, 255, 255, Program.Difficulty == k ? 1.0 : 0.5);
        PrintAt(l.cx - 100, y, labels[k], 0, 0);
        if (MouseOver(l.cx - 100, y, 200, 40) && plat::MouseDown(1) && Front.ClickLatch == 0) {
            Program.Difficulty = k;
            PlaySfx(98, 1, 1, 0);
            Front.ClickLatch = 1;
        }
    }
    if (Front.StartLatch == 0 && (ControlValue(ControlUp, 1) || ControlValue(ControlUp, 2)) && Online.FieldFocus == 0) {
        Front.StartLatch = 1;
        if (--Program.Difficulty < 0) Program.Difficulty = 2;
        PlaySfx(98, 0.95, 1, 0);
    }
    if (Front.StartLatch == 0 && (ControlValue(ControlDown, 1) || ControlValue(ControlDown, 2)) && Online.FieldFocus == 0) {
        Front.StartLatch = 1;
        if (++Program.Difficulty > 2) Program.Difficulty = 0;
        PlaySfx(98, 1.05, 1, 0);
    }
}

// Plays a replay, then back to the table with the keys that left it let go.
static void Watch(const Replay& r, const Scores& s) {
    RunWatch(r, s);
    Front.EscapeLatch = 1;
    Front.StartLatch = 1;
    plat::FlushInput();
}

// The replay of a row: clicked, or chosen with Left/Right (or Page Up/Down)
// and Enter on the Hiscore tab or, logged in, the Online tab (whose rows
// are downloaded first). Returns true when one was watched.
static bool WatchRows() {
    const bool online = Front.CurrentTab == 1 && Program.OnlineEnabled == 1 && Online.LoggedIn != 0;
    if ((Front.CurrentTab == 0 || online) && Online.FieldFocus == 0) {
        ScoreRefList& list = online ? Online.OnlineList : ScoreBook.ScoreList;
        const int mode = online ? -(Program.Difficulty + 1) : Program.Difficulty;
        if (plat::KeyHit(KeyArrowLeft) + plat::KeyHit(KeyPageUp) > 0) MoveKeyRow(list, mode, 0, 0, -1);
        if (plat::KeyHit(KeyArrowRight) + plat::KeyHit(KeyPageDown) > 0) MoveKeyRow(list, mode, 0, 0, 1);
        if (TableView.KeyRow > 0 && plat::KeyHit(KeyEnter) > 0) {
            TableView.WatchRequest = KeyRowRecord(list, mode, 0, 0);
            Front.StartLatch = 1;  // this Enter starts no game
        }
    }
    Replay r;
    ScoreRef row;
    if (TakeDownloadedReplay(r, row)) {
        TableView.WatchRequest.reset();
        Watch(r, *row);
        return true;
    }
    if (!TableView.WatchRequest) return false;
    const ScoreRef s = TableView.WatchRequest;
    TableView.WatchRequest.reset();
    if (s->GameMode < 0) {
        AskForOnlineReplay(s);  // played once it has come down
        return false;
    }
    std::string why;
    if (!LoadReplay(*s, r, why)) {
        AddMessage("Cannot play this game back: " + why, 1);
        return false;
    }
    Watch(r, *s);
    return true;
}

static bool TabKeyDown() {
    for (int k : {Key1, Key2, Key3, KeyF1, KeyF2, KeyF3})
        if (plat::KeyDown(k)) return true;
    return false;
}

void FrontEndFrame() {
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    const int focusAtStart = Online.FieldFocus;
    BeginFrame(1);
    ResetDrawState();
    DrawBackground();
    CleanAccountText(ScoreBook.OnlineUser);
    CleanAccountText(ScoreBook.OnlinePassword);
    if (Front.SlideStep < 32) ++Front.SlideStep;
    Layout l;
    l.panelWidth = Screen.ScreenWidth < 900 ? 415 : 335;
    l.offset = 800 - 25 * Front.SlideStep;
    l.panelX = W - (l.panelWidth + 5) + l.offset;
    l.cx = (W - l.panelWidth) / 2;
    l.cy = H / 2;
    DrawPanel(l);
    ChooseTab(l);
    DrawTabs(l);
    DrawCornerHints();
    if (WatchRows()) return;  // the next frame draws the table again
    // Keys typed into a log-in field (Z, Enter, the arrows) start nothing: a
    // start input must be let go after the field is left.
    if (focusAtStart != 0 || Online.FieldFocus != 0) Front.StartLatch = 1;
    StartPrompt(l);
    ChooseDifficulty(l);
    if (!plat::MouseDown(1) && !TabKeyDown()) Front.ClickLatch = 0;
    SetInk(255, 255, 255, 1);
    plat::DrawImage(Assets.TitleLogo, float(l.cx), float(l.cy - plat::ImageHeight(Assets.TitleLogo) / 2 + l.offset), 0);
    Frame.FrameLeavesTab = Online.FieldFocus != 0 ? 1 : 0;  // Tab moves between the log-in fields
    PresentFrame(1);
    Frame.FrameLeavesTab = 0;
    // Escape while the Online tab waits for the score server cancels the
    // request; only a new press quits.
    if (Front.CurrentTab == 1 && OnlineBusy() && plat::KeyDown(KeyEscape) && Front.EscapeLatch == 0) {
        CancelOnlineRequest();
        Front.EscapeLatch = 1;
    }
    // Escape in a log-in field leaves the field; only a new press quits.
    if (Online.FieldFocus != 0 && plat::KeyDown(KeyEscape)) {
        Online.FieldFocus = 0;
        Front.EscapeLatch = 1;
    }
    if (!plat::KeyDown(KeyEscape)) Front.EscapeLatch = 0;
    if (Front.EscapeLatch == 0 && plat::KeyDown(KeyEscape)) Front.FrontEndQuit = 1;
}

void FrontEnd() {
    Front = {};
    Online.FieldFocus = 0;
    while (Front.FrontEndQuit == 0) FrontEndFrame();
    QuitProgram();
}
