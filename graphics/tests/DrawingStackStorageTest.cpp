// The drawing and colour stacks keep their entries: a frame that pushes and pops as deep as an
// earlier one reuses the same entries instead of allocating, and a reused entry holds only what
// its own push put there.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/TList.h"
#include "graphics/DrawingStacks.h"
#include "scriptlib/TColorTransform.h"
#include "scriptlib/TTransform2D.h"

namespace drawing_stack_storage_test {
namespace {

class DrawingStackStorage : public ::testing::Test {
protected:
    void SetUp() override {
        clearTransforms();
        clearColorTransforms();
    }
    void TearDown() override {
        clearTransforms();
        clearColorTransforms();
    }

    // The entries of one frame of nested pushes, `depth` deep, pushed then popped again.
    static std::vector<const void*> colourFrame(int depth) {
        std::vector<const void*> entries;
        for (int i = 0; i < depth; ++i) {
            pushColorEffect(ColorF{0.5f, 1, 1, 1}, 1);
            entries.push_back(getCurrentColorTransform());
        }
        for (int i = 0; i < depth; ++i) popColorTransform();
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    static std::vector<const void*> transformFrame(int depth) {
        TTransform2D shift;
        shift.translate(1, 0);
        std::vector<const void*> entries;
        for (int i = 0; i < depth; ++i) {
            pushTransform(shift);
            entries.push_back(getCurrentTransform());
        }
        for (int i = 0; i < depth; ++i) popTransform();
        std::sort(entries.begin(), entries.end());
        return entries;
    }
};

TEST_F(DrawingStackStorage, FramesAsDeepAsAnEarlierOneReuseItsEntries) {
    for (int depth : {1, 3, 100}) {
        SCOPED_TRACE(depth);
        const std::vector<const void*> colours = colourFrame(depth);
        EXPECT_EQ(colourFrame(depth), colours);
        const std::vector<const void*> transforms = transformFrame(depth);
        EXPECT_EQ(transformFrame(depth), transforms);
    }
    // One push per control at the same depth, as the GUI draws its fills: always the same entry.
    pushColorEffect(ColorF{1, 1, 1, 0.5f}, 1);
    const void* first = getCurrentColorTransform();
    popColorTransform();
    for (int i = 0; i < 10; ++i) {
        pushColorEffect(ColorF{float(i) / 10, 1, 1, 1}, 1);
        EXPECT_EQ(getCurrentColorTransform(), first);
        popColorTransform();
    }
}

TEST_F(DrawingStackStorage, AReusedEntryHoldsOnlyItsOwnPush) {
    // Leave a composed, non-identity entry behind in each pool.
    pushColorEffect(ColorF{0.5f, 0.5f, 0.5f, 0.5f}, 1);
    pushColorEffect(ColorF{1, 0, 0, 1}, 3);
    popColorTransform();
    popColorTransform();
    pushRotateScaleTransform(5, 5, 1.0, 2, 3);
    TTransform2D shift;
    shift.translate(7, 0);
    pushTransform(shift);
    popTransform();
    popTransform();

    // On an empty stack a push is its own value; above it, the composition with the top.
    pushColorTransformFromDoubles(nullptr);
    EXPECT_TRUE(getCurrentColorTransform()->identity);
    float r, g, b, a;
    int mode;
    getColorEffect(r, g, b, a, mode);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(r + g + b + a, 4.0f);
    pushColorEffect(ColorF{0.25f, 1, 1, 1}, 1);
    getColorEffect(r, g, b, a, mode);
    EXPECT_EQ(mode, 1);
    EXPECT_FLOAT_EQ(r, 0.25f);
    EXPECT_FLOAT_EQ(g, 1);
    EXPECT_FLOAT_EQ(a, 1);

    pushTransformCopy(nullptr);
    EXPECT_TRUE(getCurrentTransform()->identity);
    TTransform2D twice;
    twice.setRotationScale(2, 2, 0);
    pushTransform(twice);
    double x = 3, y = 4;
    getCurrentTransform()->transformPoint(x, y);
    EXPECT_DOUBLE_EQ(x, 6);
    EXPECT_DOUBLE_EQ(y, 8);
}

TEST_F(DrawingStackStorage, ClearedAndSwappedListsGiveTheirEntriesBack) {
    const std::vector<const void*> colours = colourFrame(5);
    for (int i = 0; i < 5; ++i) pushColorEffect(ColorF{0.5f, 1, 1, 1}, 1);
    clearColorTransforms();
    EXPECT_EQ(colorTransformStack()->count(), 0);
    EXPECT_EQ(colourFrame(5), colours);

    // A list swapped in around an off-screen rendering draws from the same entries, and the
    // caller's entries below it stay where they are.
    pushColorEffect(ColorF{0, 1, 0, 1}, 1);
    const TColorTransform* callerTop = getCurrentColorTransform();
    TList* saved = colorTransformStack();
    TList fresh;
    colorTransformStack() = &fresh;
    EXPECT_EQ(getCurrentColorTransform(), nullptr);
    pushColorEffect(ColorF{0, 0, 1, 1}, 1);
    EXPECT_NE(getCurrentColorTransform(), callerTop);
    float r, g, b, a;
    int mode;
    getColorEffect(r, g, b, a, mode);
    EXPECT_FLOAT_EQ(g, 0);
    EXPECT_FLOAT_EQ(b, 1);
    clearColorTransforms();
    colorTransformStack() = saved;
    EXPECT_EQ(getCurrentColorTransform(), callerTop);
    getColorEffect(r, g, b, a, mode);
    EXPECT_FLOAT_EQ(g, 1);
    EXPECT_FLOAT_EQ(b, 0);
}

}  // namespace
}  // namespace drawing_stack_storage_test
