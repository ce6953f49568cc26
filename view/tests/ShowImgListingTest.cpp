// Show-images joining a view's draw list: the context they list their contents under and the
// transforms they push, undone once they are listed.
#include <gtest/gtest.h>

#include "base/TList.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "player/TPlayer.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "view/PlayerView.h"

namespace showimg_listing_test {
namespace {

using testing_support::MemoryBitmaps;

// A 10 x 10 "red.png" and a viewer whose view sits at (100, 50) on the screen, 640 x 480, looking
// at the map's top-left corner.
class Frame {
public:
    Frame() {
        clearTransforms();
        clearColorTransforms();
        clearImageCache();
        images.add("red.png", MemoryBitmaps::solid(10, 10, 0xff0000ffu));
        viewer.viewX = 100;
        viewer.viewY = 50;
        viewer.viewWidth = 640;
        viewer.viewHeight = 480;
        viewer.setViewTransform();
    }
    ~Frame() {
        PlayerView::forget(&viewer);
        clearTransforms();
        clearColorTransforms();
        clearImageCache();
    }

    MemoryBitmaps images;
    TPlayer viewer{1};
    PlayerView& view = PlayerView::of(viewer);
};

// A turned screen-layer show-image joins the list under its own turn and a context of its layer
// that scales tiles by 16 about its position; the viewer's context and stacks are as before.
TEST(ShowImgListing, JoiningTheDrawListLeavesTheViewersContextAsItWas) {
    Frame frame;
    TList list;
    frame.view.drawList = &list;
    const TTransform2D view = frame.viewer.viewTransform;
    TShowImg showImg;
    showImg.layer = 12;
    showImg.setlocalx(40);
    showImg.setlocaly(30);
    showImg.setImageName("red.png");
    showImg.values->rotation = 0.5f;
    showImg.addDrawObjects(&frame.view);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.get(0), &showImg);
    EXPECT_EQ(showImg.viewContext.layerBase, 12);
    const Point2D tile = showImg.viewContext.viewTransform.apply({41, 30});
    EXPECT_DOUBLE_EQ(tile.x, 56);
    EXPECT_DOUBLE_EQ(tile.y, 30);
    ASSERT_NE(showImg.getOwnTransform(), nullptr) << "drawn under its own turn";
    EXPECT_TRUE(showImg.getOwnTransform()->hasRotation());

    EXPECT_EQ(frame.viewer.viewLayerBase, 0);
    EXPECT_EQ(frame.viewer.viewTransform.m00, view.m00);
    EXPECT_EQ(frame.viewer.viewTransform.tx, view.tx);
    EXPECT_EQ(frame.view.getTopTransform(), nullptr);

    // Hidden, or without a viewer: nothing joins.
    list.clear();
    showImg.addDrawObjects(nullptr);
    showImg.visible = false;
    showImg.addDrawObjects(&frame.view);
    EXPECT_EQ(list.count(), 0);
    frame.view.drawList = nullptr;
}

// A kani show-image lists its actor, placed where it stands, on its world layer or on layer 0 of
// the screen context.
TEST(ShowImgListing, AKaniActorIsPlacedAndLayeredWhenItJoins) {
    struct Case {
        int32_t layer;
        float zoom;
        int32_t actorLayer;
    };
    const Case cases[] = {{1, 1.0f, 1}, {8, 2.0f, 8}, {12, 1.0f, 0}, {12, 0.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        Frame frame;
        TList list;
        frame.view.drawList = &list;
        TShowImg showImg;
        showImg.layer = c.layer;
        showImg.setlocalx(70);
        showImg.setlocaly(5);
        TShowImg_Kani& kani = showImg.kani();
        kani.zoom = c.zoom;
        ASSERT_NE(kani.actor, nullptr);
        showImg.addDrawObjects(&frame.view);
        EXPECT_EQ(kani.actor->layer, c.actorLayer);
        EXPECT_EQ(kani.actor->getlocalx(), c.layer < 10 ? 6 : 70);
        EXPECT_EQ(frame.view.getTopTransform(), nullptr);
        EXPECT_EQ(frame.viewer.viewLayerBase, 0);
        frame.view.drawList = nullptr;
    }
}

}  // namespace
}  // namespace showimg_listing_test
