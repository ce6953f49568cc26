// The weapon list page against drawing its icons and labels alone.
//
// BM_WeaponListPage: a local player carrying 100 weapons with icons of mixed sizes (16 to 48
// pixels) in a few folders' worth of names, its view 1024 x 1152 so that all but the last row of
// the top level is shown; one round draws the page (TPlayer::drawWeaponList: the frame, the
// free-rectangle layout of every cell, the cursor, icons and labels) on a software panel.
// Reference, in the same rounds: the same 100 icons and labels drawn at fixed grid places with
// Draw_Image and Draw_Text in the same font.
// Counters: ours_us, ref_us (medians per page) and ratio (ours / ref; goal <= 2: the layout must
// not dominate the frame).
// Measured (Release, shared 8-core machine; ours / reference): 300-315 / 120-130 us (2.4-2.5x;
// 3.4x before the page remembered its layout and left the hidden part of the frame's outer fill
// out). Not met, and not for the layout: drawn frame after frame, the page takes its cells'
// corners from the last layout, and what is left of building the list (the folder entries made
// for the pass, the labels measured) is about a seventh of the page. The frame the reference
// does not draw costs about as much as the whole reference: its background over the page's
// million pixels (memory speed) and its 190 border pieces.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchFont.h"
#include "PairedTiming.h"
#include "actors/TServerWeapon.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/TBitmap.h"
#include "player/TPlayer.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 1152;
constexpr int kWeapons = 100;
constexpr int kIconSizes[] = {16, 24, 32, 48};

TBitmap* loadImage(const TString& name) {
    int size = 0;
    for (int s : kIconSizes) {
        if (name == TString(("icon" + std::to_string(s) + ".png").c_str())) size = s;
    }
    const bool sheet = name == "state.png" || name == "letters.png";
    if (!sheet && size == 0) return nullptr;
    auto* bitmap = sheet ? new TBitmap(256, 256, false, 3) : new TBitmap(size, size, false, 3);
    for (uint32_t i = 0; bitmap->data && i < bitmap->levelZeroBytes(); ++i) {
        bitmap->data[i] = (i & 3) == 3 ? 255 : static_cast<uint8_t>(40 + (i / 4) % 200);
    }
    return bitmap;
}

TString iconOf(int i) {
    return TString(("icon" + std::to_string(kIconSizes[i % 4]) + ".png").c_str());
}

struct Scene {
    Scene() : player(1) {
        installEngineWithBenchFont();
        setImageLoader(loadImage);
        statusimage = "state.png";
        player.letters = "letters.png";
        player.viewX = 0;
        player.viewY = 0;
        player.viewWidth = kWidth;
        player.viewHeight = kHeight;
        for (int i = 0; i < kWeapons; ++i) {
            // Every tenth weapon in a folder of its own, the others at the top level.
            const std::string name = (i % 10 == 0 ? "kit" + std::to_string(i) + "/" : std::string()) +
                                     "Weapon " + std::to_string(i);
            auto* weapon = dynamic_cast<TServerWeapon*>(player.addWeapon(TString(name.c_str()), TString()));
            if (weapon) weapon->image = iconOf(i);
        }
        player.weaponListCursor = "Weapon 55";
        setCurrentDrawingPanel(&panel);
    }
    ~Scene() {
        setCurrentDrawingPanel(nullptr);
        player.clearWeapons();
        setImageLoader(nullptr);
        clearImageCache();
    }

    TDrawingPanelPixelBuffer panel{nullptr, kWidth, kHeight, 2, 0};
    TPlayer player;
};

void BM_WeaponListPage(benchmark::State& state) {
    Scene scene;
    const TString font = clientOptions().defaultFontName;
    const int size = clientOptions().defaultFontSize;
    std::vector<TString> labels, icons;
    for (int i = 0; i < kWeapons; ++i) {
        labels.push_back(TString(("Weapon " + std::to_string(i)).c_str()));
        icons.push_back(iconOf(i));
    }
    const ColorF black{0, 0, 0, 1};
    // Warm-up: images, the font and the panel's storage.
    scene.player.drawWeaponList();
    bench::runPairedRounds(
        state, 5, [&] { scene.player.drawWeaponList(); },
        [&] {
            for (int i = 0; i < kWeapons; ++i) {
                const int s = kIconSizes[i % 4];
                const int x = 48 + (i % 10) * 90;
                const int y = 112 + (i / 10) * 130;
                Draw_Image(icons[static_cast<size_t>(i)], x, y, s, s, 0, 0, s, s);
                const TString& label = labels[static_cast<size_t>(i)];
                Draw_Text(font, size, TString(), x, y + s + 10,
                          reinterpret_cast<const uint8_t*>(label.text()), label.length(), 0, black);
            }
        });
}
BENCHMARK(BM_WeaponListPage)->Unit(benchmark::kMicrosecond);

}  // namespace
