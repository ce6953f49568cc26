// getFont remembers the fonts it found lately: what it returns must stay what the font table
// holds under the font's key, through case, sizes and styles that share or split keys, more fonts
// than it remembers, and fonts that leave the table (swept, replaced, cleared).
#include <gtest/gtest.h>

#include <vector>

#include "base/THashList.h"
#include "graphics/FrameTime.h"
#include "graphics/TFont.h"
#include "graphics/tests/FontTestSupport.h"

namespace font_remember_test {
namespace {

using font_test::FontFolder;

struct Request {
    const char* face;
    int size;
    const char* style;
};

class FontRemember : public FontFolder {
protected:
    void SetUp() override {
        FontFolder::SetUp();
        systemFontLookup = nullptr;  // no file anywhere: only the table's fonts are found
        frameTime = 0;
    }
    void TearDown() override {
        frameTime = 0;
        FontFolder::TearDown();
    }
    // A font without a file, in the table under the key the request builds.
    static TFont* addFont(const Request& request) {
        auto* font = new TFont(fontKey(request.face, request.size, request.style), "", request.face,
                               request.size, request.style);
        fontTable()->add(font);
        return font;
    }
    static TFont* inTable(const Request& request) {
        return static_cast<TFont*>(fontTable()->find(fontKey(request.face, request.size, request.style)));
    }
};

TEST_F(FontRemember, RepeatedLookupsFindWhatTheKeyFinds) {
    // Twelve fonts, more than are remembered; faces differing in case are different fonts,
    // styles with the same key suffix ("b", "bu") the same font.
    const std::vector<Request> fonts = {
        {"Wanted", 12, ""},  {"wanted", 12, ""},   {"Wanted", 13, ""}, {"Wanted", 12, "b"},
        {"Wanted", 12, "i"}, {"Wanted", 12, "ib"}, {"Other", 12, ""},  {"Other", 1, ""},
        {"Other", 30, ""},   {"Third", 7, ""},     {"Fourth", 7, ""},  {"Fifth", 7, ""},
    };
    for (const Request& request : fonts) addFont(request);
    std::vector<Request> requests = fonts;
    requests.push_back({"Wanted", 12, "bu"});
    requests.push_back({"Wanted", 12, "u"});
    requests.push_back({"Wanted", 12, "bi"});

    // In order, then repeated in short runs, then backwards: hits, evictions and refills.
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < requests.size(); ++i) {
            const Request& request = round == 2 ? requests[requests.size() - 1 - i] : requests[i];
            const int times = round == 1 ? 3 : 1;
            for (int t = 0; t < times; ++t) {
                TFont* expected = inTable(request);
                ASSERT_NE(expected, nullptr) << request.face << " " << request.size << " " << request.style;
                EXPECT_EQ(getFont(request.face, request.size, request.style), expected)
                    << request.face << " " << request.size << " \"" << request.style << "\" round " << round;
            }
        }
    }
    EXPECT_EQ(getFont("Wanted", 12, "bu"), inTable({"Wanted", 12, "b"}));
    EXPECT_NE(getFont("wanted", 12, ""), getFont("Wanted", 12, ""));
}

TEST_F(FontRemember, AFontThatLeavesTheTableIsNotFoundAgain) {
    const Request wanted{"Wanted", 12, ""};
    const Request kept{"Kept", 12, ""};

    // Swept: unused for 20 s, so gone with the next sweep; the face has no file, so nothing is
    // found (the sanitizer tells a stale font apart from null anyway).
    TFont* first = addFont(wanted);
    ASSERT_EQ(getFont("Wanted", 12, ""), first);
    frameTime = 25;
    TFont* stays = addFont(kept);
    stays->lastUse = frameTime;
    ASSERT_EQ(getFont("Kept", 12, ""), stays);
    freeUnusedFonts();
    ASSERT_EQ(inTable(wanted), nullptr);
    EXPECT_EQ(getFont("Wanted", 12, ""), nullptr);
    EXPECT_EQ(getFont("Kept", 12, ""), stays);

    // Replaced under the same key: the new font is found, not the one remembered.
    missingFaces()->clear();
    TFont* before = addFont(wanted);
    ASSERT_EQ(getFont("Wanted", 12, ""), before);
    fontTable()->remove(before);
    delete before;
    TFont* after = addFont(wanted);
    EXPECT_EQ(getFont("Wanted", 12, ""), after);

    // A second font under the same key is found first by the key, and so by getFont.
    TFont* newer = addFont(wanted);
    EXPECT_EQ(getFont("Wanted", 12, ""), newer);

    // Cleared: nothing remembered survives.
    clearFonts();
    missingFaces()->clear();
    EXPECT_EQ(getFont("Wanted", 12, ""), nullptr);
    EXPECT_EQ(getFont("Kept", 12, ""), nullptr);
}

}  // namespace
}  // namespace font_remember_test
