// The font packages' files in a temporary data folder with a file index, for the font and
// installed-services suites.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "graphics/ImageCache.h"
#include "graphics/TFont.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

namespace font_test {

// Installed font files, read by absolute path. The suites copy their bytes into the temporary
// folder under names such as arial.ttf.
inline const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const std::string kLiberationSansBold =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::string fileBytes(const std::string& path) {
    return testing_support::readFileBytes(path);
}

// Being static in an inline function, the list is one and the same for all sources that include
// this header. Tests clear it midway to look at a single lookup.
inline std::vector<std::string>& requests() {
    static std::vector<std::string> list;
    return list;
}
inline void recordRequest(const TString& name) {
    requests().emplace_back(name.text());
}

class FontFolder : public ::testing::Test {
protected:
    ScopedValue<TString> network_{currentServerName()};
    // Takes the place of the game server: a request is noted by name and no file is delivered.
    struct RecordingServer : GameServer {
        void requestFile(const TString& name) override { recordRequest(name); }
    } server_;
    // Declared after server_, so it is destroyed first and the seam is gone before the server it
    // refers to.
    ScopedSeam<GameServer> serverSeam_{server_};
    void SetUp() override {
        setDataFolders(TString(data.path().c_str()), TString(user.path().c_str()));
        cacheFileNames() = false;
        clearFileIndex();
        clearFonts();
        missingFaces()->clear();
        requests().clear();
        // Saved before a derived SetUp replaces the hook, which is why that has to call this one
        // first.
        savedLookup_ = systemFontLookup;
    }
    void TearDown() override {
        systemFontLookup = savedLookup_;
        clearFonts();
        missingFaces()->clear();
        clearImageCache();
        clearFileIndex();
        setDataFolders("", "");
    }
    // Puts the file in the index without telling the font code; a test that needs missing faces
    // retried calls onFontFileUpdated itself.
    std::string addFile(const std::string& name, const std::string& bytes) {
        const std::string path = data.write(name, bytes);
        registerFileByPath(TString(path.c_str()));
        return path;
    }
    testing_support::TempDir data;
    testing_support::TempDir user;
    testing_support::LogCapture log;

private:
    SystemFontLookup savedLookup_ = nullptr;
};

}  // namespace font_test
