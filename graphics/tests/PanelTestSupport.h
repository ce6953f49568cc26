// Support of the drawing-panel suites: "arial" as Liberation Sans from a temporary data folder
// (the file index alone, no system font lookup), and pixel reading on software panels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

namespace panel_test {

// A 16 x 16 palette image of four colours in 4 x 4 squares, index 0 transparent.
inline TBitmap* paletteImage() {
    auto* bitmap = new TBitmap(16, 16, false, 0);
    auto* palette = new TPalette;
    for (int i = 0; i < 4; ++i) {
        palette->colors[i][0] = static_cast<uint8_t>(i * 80);
        palette->colors[i][1] = static_cast<uint8_t>(255 - i * 60);
        palette->colors[i][2] = static_cast<uint8_t>(i * 40);
        palette->colors[i][3] = 255;
    }
    palette->setTransparentIndex(0);
    bitmap->setPalette(palette);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) bitmap->data[y * 16 + x] = static_cast<uint8_t>((x / 4 + y / 4) % 4);
    }
    return bitmap;
}

inline std::string fileBytes(const char* path) {
    return testing_support::readFileBytes(path);
}

// While it lives, the face "arial" is Liberation Sans and nothing else is found.
class ArialFolder {
public:
    ArialFolder() : network_(currentServerName()), savedLookup_(systemFontLookup) {
        setDataFolders(TString(data_.path().c_str()), TString(user_.path().c_str()));
        cacheFileNames() = false;
        clearFileIndex();
        clearFonts();
        missingFaces()->clear();
        systemFontLookup = nullptr;
        const std::string path = data_.write(
            "arial.ttf", fileBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        registerFileByPath(TString(path.c_str()));
    }
    ~ArialFolder() {
        systemFontLookup = savedLookup_;
        clearFonts();
        missingFaces()->clear();
        clearImageCache();
        clearFileIndex();
        setDataFolders("", "");
    }

private:
    testing_support::TempDir data_;
    testing_support::TempDir user_;
    ScopedValue<TString> network_;
    // Nothing is asked of a server.
    ScopedSeam<GameServer> server_;
    SystemFontLookup savedLookup_;
};

// Pixel (x, y) of a 4-byte panel as 0xRRGGBBAA.
inline uint32_t pixelAt(TDrawingPanelPort& panel, int x, int y) {
    const uint8_t* p = panel.getPixels() + y * panel.getPitch() + x * panel.bytesPerPixel;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
           (panel.bytesPerPixel == 4 ? p[3] : 255u);
}

}  // namespace panel_test
