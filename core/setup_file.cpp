// setup_file.cpp — Setup.ini: forgiving reader, byte-exact atomic writer.
#include "core/setup_file.h"

#include "core/clamp.h"
#include "core/fields.h"
#include "core/log.h"
#include "core/settings.h"
#include "platform/platform.h"

std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool cut = false;  // a NUL was seen: ignore the rest of this line
    // Example: "a\r\nb\0c\nd" gives "a", "b", "d": CR is dropped and "c" follows a NUL on its
    // line.
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            cut = false;
        } else if (c == '\0') {
            cut = true;
        } else if (c != '\r' && !cut) {
            line += c;
        }
    }
    // A trailing LF adds no empty last line ("x\n" gives one line), but a last line cut by a NUL
    // is kept even if empty.
    if (!line.empty() || cut) lines.push_back(line);
    return lines;
}

static void ApplySetupLine(const std::string& line) {
    // Keys are trimmed and upper-cased, so "width", "Width " and "WIDTH" all match. Section
    // headers and ';' comment lines match no key and change nothing.
    const std::string key = Upper(Trim(GetField(line, "=", 1)));
    const std::string value = Trim(GetField(line, "=", 2));
    const std::string upper = Upper(value);
    if (key == "AUDIODRIVER") {
        // DriverGiven is set even when the name matches no driver; the index then keeps its
        // earlier value. The value's case must match exactly, and if names repeat, the last match
        // wins.
        Config.DriverGiven = 1;
        for (size_t i = 0; i < Config.AudioDriverNames.size(); ++i)
            if (value == Config.AudioDriverNames[i]) Config.Settings[AudioDriver] = int(i);
    } else if (key == "FULLSCREEN") {
        // Only True or On changes this slot. False or anything else leaves the value already held.
        if (upper == "TRUE" || upper == "ON") {
            Config.Settings[Fullscreen] = 1;
            LogLine("\tSetting to Fullscreen");
        }
    } else if (key == "GFX ENGINE" || key == "GFXENGINE") {
        if (upper == "DX9") {
            Config.Settings[GfxEngine] = 1;
            LogLine("\tDirectX 9 Mode");
        } else if (upper == "DX7") {
            Config.Settings[GfxEngine] = 2;
            LogLine("\tDirectX 7 Mode");
        }
    } else if (key == "WIDTH") {
        // The sign is dropped before clamping, so "-900" gives 900 and "20000" gives 16384.
        Config.Settings[Width] = ClampInt(AbsInt(ReadInt(value)), 0, ScreenSizeMax);
    } else if (key == "HEIGHT") {
        Config.Settings[Height] = ClampInt(AbsInt(ReadInt(value)), 0, ScreenSizeMax);
    } else if (key == "ESS") {
        // The key alone sets the flag, whatever its value, so even "ESS=0" sets it.
        Config.Settings[ESS] = 1;
        LogLine("\tAssuming Emergency Slow System values.");
    } else if (key == "KEY") {
        // "12,301" binds slot 12 to 301. Signs are dropped, so "-12,-301" does the same, and code
        // 0 unbinds the slot.
        const int32_t index = AbsInt(ReadInt(GetField(value, ",", 1)));
        const int32_t code = AbsInt(ReadInt(GetField(value, ",", 2)));
        // A code that names no input is ignored like an index out of range.
        if (index >= 0 && index <= 99 && (code == 0 || BindingValueValid(code))) Config.Bindings[index] = code;
    } else if (key == "MASTER") {
        Config.Settings[Master] = ClampInt(AbsInt(ReadInt(value)), 0, VolumeMax);
    } else if (key == "SOUND") {
        Config.Settings[Sound] = ClampInt(AbsInt(ReadInt(value)), 0, VolumeMax);
    } else if (key == "MUSIC") {
        Config.Settings[Music] = ClampInt(AbsInt(ReadInt(value)), 0, VolumeMax);
    }
}

void ApplySetupText(const std::string& bytes) {
    LogLine("\tReading Setup File");
    // Lines are applied in order, so a repeated key takes its last value.
    for (const std::string& line : SplitLines(bytes)) ApplySetupLine(line);
}

void ReadSetup() {
    std::string bytes;
    if (!plat::ReadFile("Setup.ini", bytes)) return;
    ApplySetupText(bytes);
}

std::string SetupText() {
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    line("[Graphics]");
    // Values are clamped again, so a written file reads back to the same settings.
    line(Config.Settings[Fullscreen] == 1 ? "Fullscreen = True" : "Fullscreen = False");
    if (Config.Settings[GfxEngine] == 1) line("GFX Engine = DX9");
    else if (Config.Settings[GfxEngine] == 2) line("GFX Engine = DX7");
    else line("GFX Engine = OpenGL");
    line("Width=" + Str(ClampInt(Config.Settings[Width], 0, ScreenSizeMax)));
    line("Height=" + Str(ClampInt(Config.Settings[Height], 0, ScreenSizeMax)));
    if (Config.Settings[ESS] == 1)
        line("ESS=1 ; This is a slow system, and things must run a wee bit slower for it.  Awww..");
    line("");
    line("[Audio]");
    line("Master = " + Str(ClampInt(Config.Settings[Master], 0, VolumeMax)));
    line("Sound = " + Str(ClampInt(Config.Settings[Sound], 0, VolumeMax)));
    line("Music = " + Str(ClampInt(Config.Settings[Music], 0, VolumeMax)));
    // Each known name is also listed on a ';' line; its key never matches, so the reader ignores
    // it. An index outside the list writes an empty name.
    if (!Config.AudioDriverNames.empty()) {
        const int d = Config.Settings[AudioDriver];
        line("AudioDriver = " + (d >= 0 && d < int(Config.AudioDriverNames.size()) ? Config.AudioDriverNames[d] : std::string()));
        for (const std::string& name : Config.AudioDriverNames) line("; AudioDriver = " + name);
    }
    line("");
    line("[Controls]");
    for (int i = 0; i < 100; ++i)
        if (BindingValueValid(Config.Bindings[i])) line("Key=" + Str(i) + "," + Str(Config.Bindings[i]));
    return out;
}

bool WriteSetup() {
    const bool ok = plat::WriteFileAtomic("../Setup.ini", SetupText());
    if (!ok) LogLine("\tCould not save Setup.ini");
    return ok;
}
