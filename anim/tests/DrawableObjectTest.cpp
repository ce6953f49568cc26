// The drawable base: script layers, repaint, the sort key, screen positions and the own
// transforms, with a recording local player.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "anim/DrawContext.h"
#include "anim/TDrawableObject.h"
#include "anim/hooks.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "script/hooks.h"
#include "scriptlib/TColorTransform.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace drawable_object_test {

namespace {

// One recorded repaint call. The view that received it is kept as well, so a test can tell that
// the request reached the right context and not just that a request was made.
struct Repaint {
    DrawContext* view;
    // True when the call came through repaintScreenRect, false for repaintLevelRect; the rectangle
    // is in pixels or in level tiles accordingly.
    bool screen;
    RectD rect;
};

// What the recording viewer hands out and what it was asked. The drawing takes its view; the
// object is what scripts see as the local player.
struct Viewer {
    // The code here only hands this pointer out and never reads through it.
    TPlayer* const player = testing_support::playerToken(0);
    DrawContext* view = nullptr;
    // Recognised by its address in asLocalPlayer, so another object with the same name would not
    // count as the player.
    TKelnoVar object{"viewer"};
    bool hasContext = true;
    int32_t layerBase = 0;
    TTransform2D transform;
    Point2I origin;
    // In call order, which the move test relies on to tell the old area from the new one.
    std::vector<Repaint> repaints;
};
// The fixture's nested hook structs have no pointer to their fixture, so they reach the current
// viewer through this. It is set only between the fixture's constructor body and its destructor
// body; a hook called outside that span would dereference null.
Viewer* viewer = nullptr;

// A drawable whose order point and visible rectangle follow its position; draw() notes the
// stack depths it sees.
class TestDrawable : public TDrawableObject {
public:
    // Separate from localx and localy, so a sort key test can set it without placing the object.
    Point2F orderPoint;
    float width = 2;
    float height = 3;
    int drawCalls = 0;
    // Stays -1 until draw() runs, which keeps "not drawn" apart from "drawn with an empty stack".
    int transformsSeen = -1;
    int colorsSeen = -1;

    Point2F getOrderPoint() override { return orderPoint; }
    RectF getVisibleRectangle() override {
        // Reads the position at the time of the call, so a repaint before a move yields the old
        // area and one after it the new area.
        return {static_cast<float>(localx), static_cast<float>(localy), width, height};
    }
    void draw(DrawContext*) override {
        ++drawCalls;
        transformsSeen = drawingTransformStack()->count();
        colorsSeen = colorTransformStack()->count();
    }
};

// A transform with only a scale. With s = 16 the point (5, 7) maps to (80, 112), the numbers used
// in the sort key cases.
TTransform2D scaled(double s) {
    TTransform2D t;
    t.scale(s);
    return t;
}

// Installs the hooks that make viewer_ the local player and view_ its drawing context. A repaint
// asks AnimViews for the own view, which exists only while ownLocalPlayer() finds a player, and
// then lands in viewer_.repaints. Members are built in declaration order and destroyed in reverse,
// so each hook object must stay above the seam that refers to it.
class DrawableObjectTest : public ::testing::Test {
protected:
    DrawableObjectTest() {
        viewer = &viewer_;
        viewer_.view = &view_;
        // The transform and colour stacks are shared by the whole process, so they are emptied
        // before and after each test; leftover entries would change the depths that the draw test
        // counts.
        clearTransforms();
        clearColorTransforms();
    }
    ~DrawableObjectTest() override {
        clearTransforms();
        clearColorTransforms();
        viewer = nullptr;
    }

    // Must stay above locals_, which takes the address of viewer_.object and so has to be
    // destroyed first.
    Viewer viewer_;
    // The viewer's context, origin and repaints.
    struct ViewerView final : DrawContext {
        TViewContext viewContext() override {
            TViewContext context;
            // Set explicitly because the context of a new object starts at base 10, whereas a
            // viewer without a context must report 0.
            context.layerBase = 0;
            if (!viewer->hasContext) return context;
            context.layerBase = viewer->layerBase;
            context.viewTransform = viewer->transform;
            return context;
        }
        Point2I viewOrigin() override { return viewer->origin; }
        void repaintScreenRect(RectD r) override { viewer->repaints.push_back({this, true, r}); }
        void repaintLevelRect(RectD r) override { viewer->repaints.push_back({this, false, r}); }
    } view_;
    // The view is the own player's while the viewer is the local player.
    struct OwnView final : AnimViews {
        // Asked afresh on each call, so changing locals_ in the middle of a test switches the view
        // on or off at once.
        DrawContext* ownView() override { return ownLocalPlayer() ? viewer->view : nullptr; }
    } ownView_;
    ScopedSeam<AnimViews> views_{ownView_};
    // The viewer is a local player.
    struct ViewerAnswers final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            // Null and foreign objects both give no player; the "no local player" and "no player"
            // repaint cases depend on this.
            return object && object == &viewer->object ? viewer->player : nullptr;
        }
    } viewerAnswers_;
    ScopedSeam<LocalPlayerWorld> players_{viewerAnswers_};

protected:
    // The viewer is the local player.
    testing_support::ScopedLocalPlayers locals_{&viewer_.object};
};

TEST_F(DrawableObjectTest, NewObjectIsANativeScriptObjectOnLayerOne) {
    TDrawableObject object("thing");
    EXPECT_EQ(object.objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(object.valueKind, TKelnoVar::valueObject);
    EXPECT_EQ(object.layer, 0);
    EXPECT_FALSE(object.zGiven);
    EXPECT_TRUE(object.zAbsolute);
    // The default base is that of a screen context even though the object is in no view yet, so
    // the base alone cannot tell where a new object belongs.
    EXPECT_EQ(object.viewContext.layerBase, 10);
    EXPECT_TRUE(object.viewContext.viewTransform.identity);
    EXPECT_EQ(object.getOwnTransform(), nullptr);
    EXPECT_EQ(object.getMemberFloat("layer"), 1.0);
}

TEST_F(DrawableObjectTest, ScriptLayersReadThroughTheTable) {
    struct Case {
        int32_t internal;
        int32_t script;
    };
    // Internal 8 and 10 are the special entries, read as 3 and 4. Other layers up to 9 read one
    // higher, and those above 10 read six lower, so 11 gives 5. The mapping is not one to one:
    // internal 2 and 8 both read as 3. The two extreme rows check that the offsets do not wrap.
    const Case cases[] = {{8, 3},
                          {9, 10},
                          {10, 4},
                          {0, 1},
                          {-1, 0},
                          {1, 2},
                          {2, 3},
                          {7, 8},
                          {11, 5},
                          {INT_MAX, INT_MAX - 6},
                          {INT_MIN, INT_MIN + 1}};
    TDrawableObject object;
    for (const Case& c : cases) {
        object.layer = c.internal;
        EXPECT_EQ(object.getMemberFloat("layer"), c.script) << "internal " << c.internal;
    }
    // Read-only for scripts.
    object.layer = 0;
    object.setMemberFloat("layer", 4);
    EXPECT_EQ(object.layer, 0);
}

TEST_F(DrawableObjectTest, ScriptLayersWriteThroughTheTableBack) {
    struct Case {
        int32_t script;
        int32_t internal;
    };
    // Script 3 goes to internal 8, never to 2, although 2 also reads as 3. From 4 upwards six is
    // added, so 20 becomes 26, and INT_MAX stays at INT_MAX instead of overflowing.
    const Case cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 8}, {4, 10}, {20, 26}, {INT_MAX, INT_MAX}};
    TDrawableObject object;
    for (const Case& c : cases) {
        object.setScriptLayer(c.script);
        EXPECT_EQ(object.layer, c.internal) << "script " << c.script;
    }
    object.layer = 8;
    object.setScriptLayer(-1);
    EXPECT_EQ(object.layer, 8) << "a negative script layer is ignored";
}

TEST_F(DrawableObjectTest, MovingRepaintsTheOldAndTheNewAreaOnly) {
    TestDrawable object;
    // Written straight to the field, past the setter, so that the position is 4 without a repaint
    // being recorded.
    object.localx = 4;
    object.setlocalx(4);
    object.setlocaly(0);
    object.setz(0);
    EXPECT_TRUE(viewer_.repaints.empty()) << "the same value costs no repaint";

    object.viewContext.layerBase = 0;
    // The setter has to repaint on both sides of storing the value, because the visible rectangle
    // is computed from localx: first x = 4, then x = 6. With only one repaint, either the old
    // picture would remain or the new one would be missing.
    object.setlocalx(6);
    ASSERT_EQ(viewer_.repaints.size(), 2u);
    EXPECT_FALSE(viewer_.repaints[0].screen);
    EXPECT_EQ(viewer_.repaints[0].rect.x, 4);
    EXPECT_EQ(viewer_.repaints[1].rect.x, 6);
    EXPECT_EQ(viewer_.repaints[1].rect.width, 2);
    EXPECT_EQ(object.localx, 6);
}

TEST_F(DrawableObjectTest, RepaintGoesToTheRegionOfTheLayerAndContext) {
    // The local player of the scripts: the viewer's object, none, or an object that is no player.
    enum class Local { viewer, none, notAPlayer };
    struct Case {
        const char* name;
        int32_t layer;
        int32_t layerBase;
        bool listed;  // a viewer's context was copied in
        float width;
        Local local;
        int repaints;  // 0 or 1
        bool screen;
        RectD rect;
    };
    // The object sits at (1, 2) with size 2 by 3 and a context scale of 16. Only a world layer in
    // a listed screen context is scaled, giving {16, 32, 32, 48}; the other painted rows keep {1,
    // 2, 2, 3}, which shows that the scale was left out. A width that is zero, negative or NaN
    // must produce no request at all.
    const Case cases[] = {
        {"world layer, world context: level tiles", 0, 0, true, 2, Local::viewer, 1, false, {1, 2, 2, 3}},
        {"screen layer: pixels as they are", 10, 0, true, 2, Local::viewer, 1, true, {1, 2, 2, 3}},
        {"world layer in a screen context: transformed",
         0,
         10,
         true,
         2,
         Local::viewer,
         1,
         true,
         {16, 32, 32, 48}},
        // A new object (a server's NPC just made) keeps the record's default context until it is
        // listed: its first repaint belongs to the world view all the same.
        {"world layer never listed: level tiles", 0, 10, false, 2, Local::viewer, 1, false, {1, 2, 2, 3}},
        {"screen layer never listed: pixels", 10, 10, false, 2, Local::viewer, 1, true, {1, 2, 2, 3}},
        {"zero width", 0, 0, true, 0, Local::viewer, 0, false, {}},
        {"negative width", 10, 0, true, -1, Local::viewer, 0, false, {}},
        {"NaN width", 10, 0, true, NAN, Local::viewer, 0, false, {}},
        {"no local player", 0, 0, true, 2, Local::none, 0, false, {}},
        {"a local player that is no player: no view", 10, 0, true, 2, Local::notAPlayer, 0, false, {}},
    };
    TKelnoVar stranger("stranger");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer_.repaints.clear();
        TestDrawable object;
        object.localx = 1;
        object.localy = 2;
        object.width = c.width;
        object.layer = c.layer;
        object.viewContext.layerBase = c.layerBase;
        // Set in every case, also where it must be ignored; an identity here would let a wrongly
        // applied transform pass unnoticed.
        object.viewContext.viewTransform = scaled(16);
        object.viewContextCopied = c.listed;
        locals_.set(c.local == Local::viewer ? &viewer_.object
                    : c.local == Local::none ? nullptr
                                             : &stranger);
        object.repaint();
        // Put back before the checks, because a failing ASSERT_EQ returns from the test at once
        // and stranger is gone by the time the fixture is torn down.
        locals_.set(&viewer_.object);
        ASSERT_EQ(static_cast<int>(viewer_.repaints.size()), c.repaints);
        if (c.repaints == 0) continue;
        const Repaint& r = viewer_.repaints[0];
        EXPECT_EQ(r.view, viewer_.view);
        EXPECT_EQ(r.screen, c.screen);
        EXPECT_EQ(r.rect.x, c.rect.x);
        EXPECT_EQ(r.rect.y, c.rect.y);
        EXPECT_EQ(r.rect.width, c.rect.width);
        EXPECT_EQ(r.rect.height, c.rect.height);
    }
}

TEST_F(DrawableObjectTest, SortKeyFollowsLayerContextAndHeight) {
    struct Case {
        const char* name;
        int32_t layer;
        int32_t layerBase;
        double x, y;
    };
    // The layer is added to y in steps of 100000, so it outweighs ordinary positions. For layer 0
    // in a context of base 10, y is 7 * 16 + 10 * 100000 = 1000112. Layer 10 skips the scale and
    // gives 7 + 1000000.
    const Case cases[] = {
        {"world layer, world context, scale 16", 0, 0, 80, 112},
        {"world layer inside a layer-10 context", 0, 10, 80, 112 + 1000000},
        {"screen layer: untransformed", 10, 0, 5, 7 + 1000000},
        {"layer -1", -1, 0, 80, 112 - 100000},
        // Summed in double: no wrap at the ends of the int range.
        {"extreme layer base", 9, INT_MAX, 80, 112 + (9.0 + INT_MAX) * 100000},
        {"extreme screen layer", INT_MAX, 0, 5, 7 + INT_MAX * 100000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDrawable object;
        object.orderPoint = {5, 7};
        object.layer = c.layer;
        object.z = 2.5;
        object.viewContext.layerBase = c.layerBase;
        object.viewContext.viewTransform = scaled(16);
        // The key is a stored result, not a live value, so it has to be recomputed after the
        // fields above change.
        object.updateSortKey();
        // Exact comparison is fine here: the expected values are whole numbers far below 2^53, or
        // 2.5, and a double holds them without rounding.
        EXPECT_EQ(object.sortKeyX, c.x);
        EXPECT_EQ(object.sortKeyY, c.y);
        EXPECT_EQ(object.sortKeyZ, 2.5);
    }
}

TEST_F(DrawableObjectTest, ScreenPositionOfTheViewer) {
    struct Case {
        const char* name;
        int32_t layer;
        double scale;
        Point2I origin;
        bool subtractZ;
        double x, y;
        Point2I expected;
    };
    // World layers are scaled, then shifted by the origin: 1.5 * 16 + 100 = 124 and 2 * 16 + 50 =
    // 82. Height comes off y before scaling, (3 - 2) * 16 = 16. A small bias before the floor
    // lifts 2.99995 to 3 yet leaves -0.5 at -1. On layer 10 only the origin counts, so 10.5 + 7
    // floors to 17. In the last row the origin must not push a saturated value past the int range.
    const Case cases[] = {
        {"floor after the bias", 0, 1, {0, 0}, false, -0.5, 2.99995, {-1, 3}},
        {"scale and origin", 0, 16, {100, 50}, false, 1.5, 2, {124, 82}},
        {"height lifts a world object", 0, 16, {0, 0}, true, 1, 3, {16, 16}},
        {"screen layer: no transform, no height", 10, 16, {7, 9}, true, 10.5, 20, {17, 29}},
        {"NaN reads as 0", 0, 1, {3, 4}, false, NAN, NAN, {3, 4}},
        {"far positions saturate", 0, 1, {5, -5}, false, 1e300, -1e300, {INT_MAX, INT_MIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDrawableObject object;
        object.layer = c.layer;
        object.z = 2;
        viewer_.transform = scaled(c.scale);
        viewer_.origin = c.origin;
        // The position comes from the arguments; the object supplies only its layer and its
        // height.
        const Point2I p = viewerScreenPos(viewer_.view, &object, c.x, c.y, c.subtractZ);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

TEST_F(DrawableObjectTest, ScreenPositionDefaultsAndOwnPosition) {
    TDrawableObject object;
    object.localx = 2;
    object.localy = 5;
    object.z = 1;
    // A missing view or a missing object gives 0 rather than a crash.
    EXPECT_EQ(viewerScreenPos(nullptr, &object, 1, 1, false).x, 0);
    EXPECT_EQ(viewerScreenPos(viewer_.view, nullptr, 1, 1, false).y, 0);

    // The object's own position, lifted by its height; the centre is the same point.
    viewer_.transform = scaled(16);
    // Height 1 is subtracted before scaling: x = 2 * 16 = 32 and y = (5 - 1) * 16 = 64.
    EXPECT_EQ(object.getScreenPos(viewer_.view).x, 32);
    EXPECT_EQ(object.getScreenPos(viewer_.view).y, 64);
    EXPECT_EQ(object.getScreenCenter(viewer_.view).y, 64);

    // A viewer without a context maps through the identity.
    viewer_.hasContext = false;
    // The scale of 16 is still set in viewer_ but no longer reaches the context, so the result is
    // plain (2, 5 - 1).
    EXPECT_EQ(object.getScreenPos(viewer_.view).x, 2);
    EXPECT_EQ(object.getScreenPos(viewer_.view).y, 4);
}

TEST_F(DrawableObjectTest, OwnTransformsAreCopiedAndCleared) {
    TDrawableObject object;
    // Null on an object without a record must not create one.
    object.setOwnTransform(nullptr);
    object.setOwnColorTransform(nullptr);
    EXPECT_EQ(object.getOwnTransform(), nullptr);
    EXPECT_EQ(object.getOwnColorTransform(), nullptr);

    TTransform2D t = scaled(3);
    t.tx = 7;
    object.setOwnTransform(&t);
    const TTransform2D* own = object.getOwnTransform();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->m00, 3);
    EXPECT_EQ(own->tx, 7);
    EXPECT_FALSE(own->identity);
    // Reused, not made anew.
    object.setOwnTransform(&t);
    // The address stays the same across sets, so a pointer obtained earlier keeps pointing at the
    // current transform until it is cleared.
    EXPECT_EQ(object.getOwnTransform(), own);
    object.setOwnTransform(nullptr);
    EXPECT_EQ(object.getOwnTransform()->tx, 7) << "null leaves the record as it is";

    TColorTransform c;
    c.redMultiplier = 0.5f;
    // Writing a multiplier does not touch the flag, so it is lowered by hand to mark the colour
    // transform as a real change.
    c.identity = false;
    object.setOwnColorTransform(&c);
    ASSERT_NE(object.getOwnColorTransform(), nullptr);
    EXPECT_EQ(object.getOwnColorTransform()->redMultiplier, 0.5f);

    // Only the clear calls bring the getters back to null; setting null, as above, keeps the old
    // values.
    object.clearOwnTransform();
    object.clearOwnColorTransform();
    EXPECT_EQ(object.getOwnTransform(), nullptr);
    EXPECT_EQ(object.getOwnColorTransform(), nullptr);
}

TEST_F(DrawableObjectTest, DrawTransformedPopsWhatItPushedAndStampsTheFrame) {
    TColorTransform tint;
    tint.redMultiplier = 0.25f;
    tint.identity = false;
    struct Case {
        const char* name;
        bool ownTransform;
        bool ownColor;
        int callerTransforms;
        int callerColors;
    };
    const Case cases[] = {
        {"none", false, false, 1, 1},
        {"both", true, true, 1, 1},
        {"only colour", false, true, 0, 2},
        // A full stack refuses the push; the caller's top must survive the draw.
        {"full stacks", true, true, kMaxTransformDepth, kMaxTransformDepth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTransforms();
        clearColorTransforms();
        // With kMaxTransformDepth entries the stack is full, and the object's own push is then
        // refused.
        for (int i = 0; i < c.callerTransforms; ++i) pushTransform(scaled(2));
        for (int i = 0; i < c.callerColors; ++i) pushColorTransform(tint);
        // The addresses of the caller's top entries are kept, so that a pop too many or a replaced
        // entry shows up after the draw.
        TTransform2D* callerTop = getCurrentTransform();
        TColorTransform* callerColorTop = getCurrentColorTransform();

        TestDrawable object;
        const TTransform2D own = scaled(3);
        if (c.ownTransform) object.setOwnTransform(&own);
        if (c.ownColor) object.setOwnColorTransform(&tint);
        frameTime = 1234.5;
        object.drawTransformed(viewer_.view);

        EXPECT_EQ(object.drawCalls, 1);
        EXPECT_EQ(object.lastDrawTime, 1234.5);
        const bool roomT = c.callerTransforms < kMaxTransformDepth;
        const bool roomC = c.callerColors < kMaxTransformDepth;
        // In "both" the drawing sees 1 + 1 = 2 transforms. In "full stacks" it sees just the
        // caller's kMaxTransformDepth, and since nothing was pushed, nothing may be popped
        // afterwards.
        EXPECT_EQ(object.transformsSeen, c.callerTransforms + (c.ownTransform && roomT ? 1 : 0));
        EXPECT_EQ(object.colorsSeen, c.callerColors + (c.ownColor && roomC ? 1 : 0));
        EXPECT_EQ(drawingTransformStack()->count(), c.callerTransforms);
        EXPECT_EQ(colorTransformStack()->count(), c.callerColors);
        EXPECT_EQ(getCurrentTransform(), callerTop);
        EXPECT_EQ(getCurrentColorTransform(), callerColorTop);
    }
}

TEST_F(DrawableObjectTest, ViewContextOfAViewer) {
    viewer_.layerBase = 10;
    viewer_.transform = scaled(4);
    TViewContext context = viewContextOf(viewer_.view);
    EXPECT_EQ(context.layerBase, 10);
    EXPECT_EQ(context.viewTransform.m00, 4);

    // The layer base of 10 and the scale stay set in viewer_, so getting 0 and the identity shows
    // that they are not read without a context.
    viewer_.hasContext = false;
    context = viewContextOf(viewer_.view);
    EXPECT_EQ(context.layerBase, 0);
    EXPECT_TRUE(context.viewTransform.identity);
}

}  // namespace

}  // namespace drawable_object_test
