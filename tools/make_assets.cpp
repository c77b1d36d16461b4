// make_assets.cpp - writes every generated image and sound of the game into
// a Files folder: mrdangleton-assets <Files dir>
// Output is byte-for-byte repeatable: no time stamps, fixed seeds, fixed
// Ogg serial number. The fonts it letters with are read from <Files>/Common.
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "art.h"
#include "instruments.h"
#include "sound.h"

namespace {

bool failed = false;

void Check(bool ok, const std::string& path) {
    if (!ok) {
        std::fprintf(stderr, "failed to write %s\n", path.c_str());
        failed = true;
    }
}

void Png(const Canvas& c, const std::string& path) { Check(c.WritePng(path), path); }
void Wav(const Samples& s, const std::string& path) { Check(WriteWav(path, s), path); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Files dir>\n", argv[0]);
        return 2;
    }
    std::string files = argv[1];
    std::string common = files + "/Common", game = files + "/275", music = game + "/music";
    mkdir(files.c_str(), 0755);
    mkdir(common.c_str(), 0755);
    mkdir(game.c_str(), 0755);
    mkdir(music.c_str(), 0755);

    Png(MakeIcons(), common + "/icons.png");
    Png(MakeCollectionLogo(common, false), common + "/logo.png");
    Png(MakeCollectionLogo(common, true), common + "/logo50.png");
    Png(MakeSiteLogo(common), common + "/Halvex.png");
    Png(MakeTitleLogo(common), game + "/logo.png");
    for (int size : {256, 64, 32}) Png(MakeProgramIcon(size), game + "/icon" + std::to_string(size) + ".png");
    Png(MakeBadges(), game + "/badges.png");
    Png(MakeOrb(), game + "/orb.png");

    // Bubble pops 2..6 climb a major pentatonic ladder: C5 D5 E5 G5 A5.
    const float ladder[] = {523.25f, 587.33f, 659.26f, 783.99f, 880.00f};
    for (int i = 0; i < 5; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "/%03d.wav", i + 2);
        Wav(MakePop(ladder[i], 1000u + static_cast<unsigned>(i)), game + name);
    }
    Wav(MakeMenuBlip(), game + "/098.wav");
    Wav(MakeSoftClick(), game + "/099.wav");
    Check(WriteOgg(common + "/open.ogg", MakeJingle(), 2, 0.5f), common + "/open.ogg");

    // The music player's instruments (the songs beside them are written by hand).
    for (int kit = 1; kit <= 2; kit++)
        for (int n = 1; n <= 8; n++)
            Wav(MakeDrum(kit, n), music + "/d" + std::to_string(kit) + "-" + std::to_string(n) + ".wav");
    for (int n = 1; n <= kBassVoices; n++) Wav(MakeBass(n), music + "/bass" + std::to_string(n) + ".wav");
    for (int n = 1; n <= kLeadVoices; n++) Wav(MakeLead(n), music + "/lead" + std::to_string(n) + ".wav");
    for (int n = 1; n <= kAccompanyVoices; n++)
        Wav(MakeAccompany(n), music + "/accompany" + std::to_string(n) + ".wav");
    return failed ? 1 : 0;
}
