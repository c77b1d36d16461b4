// settings_panel.cpp — the settings panel (display, controls, audio).
//
// Runs inside PresentFrame on every frame of every loop. Tab (served by the
// presenter) switches SettingsOpen; the panel slides 32 units a frame toward
// open (20) or closed (-300) and draws nothing while closed. Bindings can be
// changed only while it is fully open, so a key pressed while it slides in
// is never captured. "Apply" saves Setup.ini and rebuilds the display.
#include "menus/settings_panel.h"

#include <algorithm>
#include <vector>

#include "core/assets.h"
#include "core/clamp.h"
#include "core/display.h"
#include "core/fields.h"
#include "core/program.h"
#include "core/settings.h"
#include "input/controls.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/frame.h"
#include "present/messages.h"

PanelState Panel;

const int PanelClosed = -300;   // offset of the closed panel
const int PanelHeight = 300;
const int SlideStepSize = 32;   // units per frame, so it opens in 10 frames and rests at 20
const int FirstDriverIcon = 24; // audio driver icons: 24 .. LastDriverIcon
const int LastDriverIcon = 29;

int SnapVolume(int value) {
    if (value < 6) return 0;
    if (value > 94) return 100;
    return value;
}

bool ReservedKey(int value) {
    return value == KeyTab || value == KeyEscape || value == KeyF11 || value == KeyF12;
}

std::string AudioDriverLabel(int value) {
    if (Config.AudioDriverNames.empty()) return "AUDIO";
    if (value < 0 || value >= int(Config.AudioDriverNames.size())) value = 0;
    return "Audio Driver|" + Config.AudioDriverNames[size_t(value)];
}

int AudioDriverIcon(int value) { return ClampInt(FirstDriverIcon + value, FirstDriverIcon, LastDriverIcon); }

// A frame of the icon strip, kept inside it.
static int IconFrame(int frame) { return ClampInt(frame, 0, 63); }

// A text of the panel, in the panel's font at scale 1. The panel prints all
// its texts after all its icons (they never overlap), so the renderer draws
// the whole panel in a handful of batches instead of one per text and icon.
struct PanelText {
    int x, y;
    std::string text;
    int halign, valign;
    int r, g, b;
    float alpha;
};
using PanelTexts = std::vector<PanelText>;

static void PrintPanelText(const PanelText& t) {
    DrawScale(1);
    UseFontHandle(Assets.ExtraFonts[2]);
    plat::SetColour(t.r, t.g, t.b);
    plat::SetAlpha(t.alpha);
    PrintAt(t.x, t.y, t.text, t.halign, t.valign);
}

// Prints a text in the current colour now, or queues it when texts is given.
static void Say(PanelTexts* texts, int x, int y, const std::string& text, int halign, int valign) {
    PanelText t{x, y, text, halign, valign, 0, 0, 0, plat::GetAlpha()};
    plat::GetColour(t.r, t.g, t.b);
    if (texts) texts->push_back(t);
    else PrintPanelText(t);
}

// Shows Settings[slot] by its label (label k for value k - 1; "a|b" is two
// lines) and an icon (frame icon + value), and cycles it on a left click.
// A label1 of "AUDIO" shows the audio drivers instead. 1 while the pointer
// is over it. y is a layout position: the slide is added here.
static int OptionButton(PanelTexts* texts, int slot, int x, int y, int icon, const std::string& label1,
                        const std::string& label2 = "", const std::string& label3 = "",
                        const std::string& label4 = "", const std::string& label5 = "",
                        const std::string& label6 = "") {
    if (slot < 0 || slot >= 100) return 0;
    int& value = Config.Settings[slot];
    const bool audio = label1 == "AUDIO";
    int choices = 1;
    std::string text;
    int frame;
    if (audio) {
        // Every driver the audio layer lists, however many there are.
        choices = std::max(1, int(Config.AudioDriverNames.size()));
        text = AudioDriverLabel(value);
        frame = AudioDriverIcon(value);
    } else {
        const std::string* labels[6] = {&label1, &label2, &label3, &label4, &label5, &label6};
        for (int k = 2; k <= 6; ++k)
            if (!labels[k - 1]->empty()) choices = k;
        text = label1;
        if (value >= 1 && value < 6 && !labels[value]->empty()) text = *labels[value];
        frame = IconFrame(icon + value);
    }
    const int top = y + Panel.SettingsSlide;

    DrawScale(1);
    UseFontHandle(Assets.ExtraFonts[2]);
    const bool twoLines = text.find('|') != std::string::npos;
    const std::string first = twoLines ? GetField(text, "|", 1) : text;
    if (!twoLines) {
        Say(texts, x + 38, top + 16, text, 0, 1);
    } else {
        Say(texts, x + 38, top + 8, first, 0, 1);
        Say(texts, x + 38, top + 24, GetField(text, "|", 2), 0, 1);
    }

    DrawScale(2);
    const int w = plat::TextWidth(first);
    if (!MouseOver(x, top, w, 32)) DrawSprite(Assets.IconStripMasked, x, top, frame, 1);
    if (MouseOver(x, top, w + 38, 32)) {
        DrawGlowSprite(Assets.IconStripMasked, x, top, frame, Assets.IconStrip, 1.1, 0.8);
        if (Drawing.ClickLeft) value = ((value + 1) % choices + choices) % choices;
        return 1;
    }
    return 0;
}

// A volume track with its knob; dragging with the left button sets the value.
// Returns the new value (y already includes the slide).
static int VolumeSlider(PanelTexts* texts, int value, int x, int y, const std::string& label) {
    plat::SetColour(80, 255, 80);
    DrawScale(3.1, 1.5);
    DrawSprite(Assets.IconStripMasked, x - 2, y, 21, 1);
    DrawSprite(Assets.IconStripMasked, x + 48, y, 22, 1);
    plat::SetColour(255, 80, 80);
    DrawScale(1, 1.5);
    DrawSprite(Assets.IconStripMasked, x + value - 9, y, 23, 1);
    plat::SetColour(80, 180, 255);
    if (MouseOver(x - 2, y - 4, 100, 24) && plat::MouseDown(1)) value = Drawing.PointerX - (x - 2);
    DrawScale(1, 1);
    Say(texts, x, y + 20, label + " : " + Str(value), 0, 0);
    return value;
}

// Icon frame and text anchor of a binding value; false when it shows nothing.
static bool BindingLook(int b, int& frame, bool& atCorner) {
    atCorner = false;
    if (b >= 0 && b <= 254) {
        if (b != 0 && b < 9) return false;
        frame = 3;
        return true;
    }
    if (b < 300) return false;
    const int k = b % 50;
    if (k < 12) frame = 9, atCorner = true;
    else if (k >= 20 && k <= 29) frame = 8, atCorner = true;
    else if (k >= 30) frame = 10;
    else return false;
    return true;
}

// Shows Bindings[index] and, with the pointer over it on the open panel,
// binds the input held now (Backspace unbinds). x, y include the slide.
static void BindingButton(PanelTexts* texts, int index, int x, int y) {
    if (index < 0 || index > 100) return;
    const int b = Config.Bindings[index];
    double lit = 0;
    if (MouseOver(x, y, 48, 48) && Panel.SettingsSlide >= 0) {
        lit = 1;
        const int r = ScanInput();
        // The presenter's keys keep their own meaning and never become a binding.
        if (!ReservedKey(r)) {
            if (r > 8) Config.Bindings[index] = r;
            else if (r == KeyBackspace) Config.Bindings[index] = 0;
        }
    }
    if (BindingActive(Config.Bindings[index])) lit = 1;

    int frame = 0;
    bool atCorner = false;
    if (!BindingLook(b, frame, atCorner)) return;
    DrawScale(3);
    DrawGlowSprite(Assets.IconStripMasked, x, y, frame, Assets.IconStrip, 1.1, lit);
    const std::string name = b == 0 ? "?!" : KeyName(b);
    if (atCorner) Say(texts, x, y, name, 1, 1);
    else Say(texts, x + 24, y + 24, name, 1, 1);
}

// Backdrop: a shaded sheet, a lighter veil and a bright edge along the bottom.
static void DrawBackdrop(int W) {
    UseFontHandle(Assets.ExtraFonts[2]);
    ResetDrawState();
    DrawBlend(plat::BlendShade);
    SetInk(40, 40, 40, 0.8);
    plat::DrawRect(0, 0, float(W), float(Panel.SettingsSlide + PanelHeight));
    DrawBlend(plat::BlendAlpha);
    SetInk(80, 80, 80, 0.4);
    plat::DrawRect(0, 0, float(W), float(Panel.SettingsSlide + PanelHeight - 2));
    SetInk(180, 255, 180, 1);
    plat::DrawRect(0, float(Panel.SettingsSlide + PanelHeight - 2), float(W), 2);
}

// Steps the resolution through the mode list: up or right or a left click
// forward, down or left or a right click back, wrapping at either end.
static void StepResolution(bool forward, bool back) {
    if (Screen.ModeCount < 1 || (!forward && !back)) return;  // no usable modes: the row shows the current size
    int& index = Config.Settings[ModeIndex];
    index = ClampInt(index, 1, Screen.ModeCount);
    if (forward && ++index > Screen.ModeCount) index = 1;
    if (back && --index < 1) index = Screen.ModeCount;
    Config.Settings[Width] = Screen.ModeWidths[index];
    Config.Settings[Height] = Screen.ModeHeights[index];
}

static const char* HeightVerdict(int height, int& r, int& g, int& b) {
    if (height < 900) return r = 255, g = 180, b = 80, "Small (Bit blurry)";
    if (height <= 960) return r = 255, g = 255, b = 80, "Native (Crisp, Clear)";
    return r = 180, g = 255, b = 80, "Bigger! (High-Definition!)";
}

// Returns true when "Apply" rebuilt the display (nothing more is drawn then).
static bool GraphicsColumn(PanelTexts& texts, bool up, bool down, bool left, bool right) {
    const int slide = Panel.SettingsSlide;
    SetInk(80, 255, 80, 1);
    Say(&texts, 20, slide + 4, "Graphics", 0, 0);
    int y = 30;
    OptionButton(&texts, Fullscreen, 20, y, 13, "Windowed", "Fullscreen");

    y += 40;
    // One label: a click sets Widescreen to 0 until the display is rebuilt.
    int r = OptionButton(&texts, Widescreen, 20, y, 11, "Resolution");
    if (r == 0) r = MouseOver(20, y + slide, 200, 70) ? 1 : 0;
    if (r == 1) StepResolution(right || up || Drawing.ClickLeft, left || down || Drawing.ClickRight);

    DrawScale(1);
    y += 38;
    Say(&texts, 20, y + slide, Str(Config.Settings[Width]) + "x" + Str(Config.Settings[Height]), 0, 0);
    int vr, vg, vb;
    const char* verdict = HeightVerdict(Config.Settings[Height], vr, vg, vb);
    SetInk(vr, vg, vb, 1);
    Say(&texts, 80, y + slide + 20, verdict, 0, 0);

    SetInk(80, 255, 80, 1);
    y += 38;
    OptionButton(&texts, ESS, 20, y, 18, "Draw all Frames|Decent System", "Frameskip|Slow System");
    y += 38;
    OptionButton(&texts, GfxEngine, 20, y, 18, "OpenGL|Optimum", "DirectX 9|Alternative", "DirectX 7|Backup");

    DrawScale(1);
    UseFontHandle(Assets.ExtraFonts[2]);
    SetInk(0, 120, 0, 0.5);
    const int aw = plat::TextWidth("Apply") + 4, ah = plat::TextHeight("Apply") + 4;
    if (MouseOver(18, slide + 258, aw, ah)) {
        plat::DrawRect(18, float(slide + 258), float(aw), float(ah));
        if (Drawing.ClickLeft && Screen.DisplayRebuilding == 0) {
            Drawing.ClickLeft = 0;
            Frame.SettingsOpen = 0;
            if (PresenterHooks.writeSetup && !PresenterHooks.writeSetup()) AddMessage("Couldn't save Setup.ini", 1);
            if (PresenterHooks.applyGraphics) {
                PresenterHooks.applyGraphics();
                return true;
            }
        }
    }
    SetInk(80, 255, 80, 1);
    Say(&texts, 20, slide + 260, "Apply", 0, 0);
    return false;
}

// One pad per player: the four directions in a cross, the four buttons in a diamond.
static void ControlsColumn(PanelTexts& texts) {
    int x = 250, y = Panel.SettingsSlide + 10;
    for (int p = 1; p <= std::min(Program.ControlPlayers, 4); ++p) {
        const int b = (p - 1) * 20;
        if (Program.MouseDriven == 0) {
            plat::SetColour(80, 255, 80);
            BindingButton(&texts, b + ControlUp, x + 50, y);
            BindingButton(&texts, b + ControlLeft, x, y + 50);
            BindingButton(&texts, b + ControlRight, x + 100, y + 50);
            BindingButton(&texts, b + ControlDown, x + 50, y + 50);
            plat::SetColour(255, 255, 80);
            BindingButton(&texts, b + ControlButton4, x + 190, y);
            plat::SetColour(80, 80, 255);
            BindingButton(&texts, b + ControlButton3, x + 155, y + 30);
            plat::SetColour(255, 80, 80);
            BindingButton(&texts, b + ControlButton2, x + 225, y + 30);
            plat::SetColour(80, 255, 80);
            BindingButton(&texts, b + ControlButton1, x + 190, y + 60);
        }
        y += 150;
        if (p == 2) {
            y = Panel.SettingsSlide + 10;
            x += 400;
        }
    }
}

static void AudioColumn(PanelTexts& texts, int W) {
    const int x = W - 280;
    int y = Panel.SettingsSlide + 10;
    SetInk(80, 255, 80, 1);
    OptionButton(&texts, AudioDriver, x, 20, 24, "AUDIO");
    DrawScale(1);
    SetInk(255, 180, 180, 1);
    Say(&texts, x, y + 40, "Changes require a Restart", 0, 0);

    y += 60;
    Config.Settings[Master] = SnapVolume(VolumeSlider(&texts, Config.Settings[Master], x, y, "Master Volume"));
    y += 50;
    Config.Settings[Sound] = SnapVolume(VolumeSlider(&texts, Config.Settings[Sound], x, y, "Sounds"));
    y += 50;
    Config.Settings[Music] = SnapVolume(VolumeSlider(&texts, Config.Settings[Music], x, y, "Music"));

    y += 60;
    UseFontHandle(Assets.ExtraFonts[2]);
    DrawScale(1);
    for (int j = 1; j <= std::min(Joypads.JoyCount, 4); ++j) {
        if (Joypads.JoyAttached[j] == 0) continue;  // its pad is unplugged: the number waits for it
        if (plat::JoyButton(Joypads.JoyPort[j], 0)) SetInk(255, 255, 80, 1);
        else SetInk(80, 255, 80, 1);
        if (Joypads.JoyPresent[j] == 0) plat::SetAlpha(0.2f);
        if (MouseOver(x, y, plat::TextWidth(Joypads.JoyNames[j]), 14) && Drawing.ClickLeft) {
            Drawing.ClickLeft = 0;
            Joypads.JoyPresent[j] = 1 - Joypads.JoyPresent[j];
        }
        Say(&texts, x, y, Joypads.JoyNames[j], 0, 0);
        y += 15;
    }
}

void SettingsPanel() {
    const bool wasAway = Panel.SettingsSlide <= PanelClosed;
    if (Frame.SettingsOpen == 1 && Panel.SettingsSlide < 0) Panel.SettingsSlide += SlideStepSize;
    if (Frame.SettingsOpen == 0 && Panel.SettingsSlide > PanelClosed) Panel.SettingsSlide -= SlideStepSize;
    // While the panel is away, the clicks and keys belong to the screen under it.
    if (Panel.SettingsSlide <= PanelClosed) return;

    Drawing.ClickLeft = plat::MouseHit(1) > 0 ? 1 : 0;
    Drawing.ClickRight = plat::MouseHit(2) > 0 ? 1 : 0;
    // The resolution keys count only while the panel shows them: hits made
    // in a game or a menu before it opened are dropped here.
    bool up = plat::KeyHit(KeyArrowUp) > 0, down = plat::KeyHit(KeyArrowDown) > 0;
    bool left = plat::KeyHit(KeyArrowLeft) > 0, right = plat::KeyHit(KeyArrowRight) > 0;
    if (wasAway) up = down = left = right = false;

    const int W = Screen.VirtualWidth;
    DrawBackdrop(W);
    Drawing.DrawCount[1] = 0;
    Drawing.DrawCount[2] = 0;
    PanelTexts texts;
    if (GraphicsColumn(texts, up, down, left, right)) return;
    ControlsColumn(texts);
    AudioColumn(texts, W);
    for (const PanelText& t : texts) PrintPanelText(t);
}
