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
#include "testing/ScopedHooks.h"
#include "testing/TempDir.h"

namespace panel_test {

inline std::string fileBytes(const char* path) {
    return testing_support::readFileBytes(path);
}

inline void ignoreRequest(const TString&) {}

// While it lives, the face "arial" is Liberation Sans and nothing else is found.
class ArialFolder {
public:
    ArialFolder() : network_(networkHooks()), savedLookup_(systemFontLookup) {
        setDataFolders(TString(data_.path().c_str()), TString(user_.path().c_str()));
        cacheFileNames() = false;
        clearFileIndex();
        clearFonts();
        missingFaces()->clear();
        networkHooks().requestFile = ignoreRequest;
        systemFontLookup = nullptr;
        const std::string path =
            data_.write("arial.ttf", fileBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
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
    ScopedHooks<NetworkHooks> network_;
    SystemFontLookup savedLookup_;
};

// Pixel (x, y) of a 4-byte panel as 0xRRGGBBAA.
inline uint32_t pixelAt(TDrawingPanelPort& panel, int x, int y) {
    const uint8_t* p = panel.getPixels() + y * panel.getPitch() + x * panel.bytesPerPixel;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | (panel.bytesPerPixel == 4 ? p[3] : 255u);
}

}  // namespace panel_test
