// A fixture whose every font face is the font package's Liberation Sans, so the widths the tests
// read are a real font's; the lookup and the font cache are restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include "base/TString.h"
#include "graphics/TFont.h"

namespace client_test {

inline const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

class LiberationSansFonts : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = systemFontLookup;
        systemFontLookup = [](const TString&, const TString&) { return TString(kLiberationSans); };
        clearFonts();
    }
    void TearDown() override {
        clearFonts();
        systemFontLookup = saved_;
    }

private:
    SystemFontLookup saved_ = nullptr;
};

}  // namespace client_test
