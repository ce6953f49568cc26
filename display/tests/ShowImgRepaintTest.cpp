// A text show-image that moves repaints where its text was and where it goes, so a window that
// redraws only what was marked dirty leaves no trail of it: on a world layer in map tiles (16
// pixels a tile, lifted by the height), on a screen layer in pixels, each box as wide as the font
// measures the text and placed by its alignment, or the part rectangle the text is cut to.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim/DrawContext.h"
#include "anim/hooks.h"
#include "client/settings/ClientOptions.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "graphics/DrawOperations.h"
#include "graphics/TFont.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace showimg_repaint_test {

namespace {

struct Repaint {
    bool screen;
    RectD rect;
};

TKelnoVar viewerObject{"viewer"};

// The view of the viewer, the user's own player, records what it is asked to repaint.
struct RecordedRepaints final : DrawContext {
    void repaintScreenRect(RectD rect) override { repaints.push_back({true, rect}); }
    void repaintLevelRect(RectD rect) override { repaints.push_back({false, rect}); }
    std::vector<Repaint> repaints;
};

struct OwnView final : AnimViews {
    explicit OwnView(DrawContext& view) : view(view) {}
    DrawContext* ownView() override { return &view; }
    DrawContext& view;
};

constexpr const char* kLabel = "A label that moves";

TEST(ShowImgRepaint, AMovingTextRepaintsItsOldAndNewBox) {
    RecordedRepaints recorded;
    OwnView own(recorded);
    ScopedSeam<AnimViews> seam(own);
    testing_support::ScopedLocalPlayers locals(&viewerObject);
    const int textWidth = getFontTextWidth(clientOptions().defaultFontName, kBaseTextSize, TString(), kLabel,
                                           int(strlen(kLabel)));
    ASSERT_GT(textWidth, 0) << "the default font measures nothing";

    const struct {
        const char* name;
        int32_t layer;
        const char* style;
        bool part;
        double pixelsPerUnit;  // a tile on world layers, a pixel on screen layers
        double left, width;    // the expected box's left edge from the place, and its width, in pixels
    } cases[] = {
        {"world, left aligned", 0, "", false, 16, 0, double(textWidth)},
        {"world, right aligned", 0, "r", false, 16, -double(textWidth), double(textWidth)},
        {"world, centred", 0, "c", false, 16, -double(textWidth / 2), double(textWidth)},
        {"world, cut to its part", 0, "", true, 16, -4, 300},
        {"screen, left aligned", TShowImg::kFirstScreenLayer, "", false, 1, 0, double(textWidth)},
    };
    for (const auto& k : cases) {
        TShowImg label;
        label.layer = k.layer;
        label.setlocalx(2);
        label.setlocaly(3);
        label.setText(TString(), TString(k.style), TString(kLabel));
        if (k.part) label.text().setPartRect(4, 2, 300, 20);
        recorded.repaints.clear();
        label.setlocalx(6);
        ASSERT_EQ(recorded.repaints.size(), 2u) << k.name;
        for (int i = 0; i < 2; ++i) {
            const Repaint& r = recorded.repaints[size_t(i)];
            const double place = i == 0 ? 2 : 6;
            EXPECT_EQ(r.screen, k.layer >= TShowImg::kFirstScreenLayer) << k.name;
            // The box holds the text (the shadow may widen it by a pixel or so).
            EXPECT_LE(r.rect.x, place + k.left / k.pixelsPerUnit) << k.name << ", repaint " << i;
            EXPECT_GE(r.rect.x + r.rect.width, place + (k.left + k.width) / k.pixelsPerUnit)
                << k.name << ", repaint " << i;
            EXPECT_LE(r.rect.width, (k.width + 4) / k.pixelsPerUnit) << k.name << ", repaint " << i;
            EXPECT_GT(r.rect.height, 0) << k.name;
        }
    }
}

}  // namespace

}  // namespace showimg_repaint_test
