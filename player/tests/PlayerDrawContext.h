// A drawing context over a real local player, as its view hands one down: the player's view area,
// context and transform, its drawing of images, texts and sprites, and its dirty regions. What it lists goes
// on a list of the test's (none: nothing is listed), and the object transforms are only counted, so a test
// sees that every push is popped; the view's own list and stacks are tested with the view.
#pragma once

#include "anim/DrawContext.h"
#include "base/TList.h"
#include "player/TPlayer.h"

namespace player_test {

class PlayerDrawContext final : public DrawContext {
public:
    explicit PlayerDrawContext(TPlayer& player) : player(player) {}

    TViewContext viewContext() override {
        TViewContext context;
        context.layerBase = player.viewLayerBase;
        context.viewTransform = player.viewTransform;
        return context;
    }
    void setViewContext(const TViewContext& context) override {
        player.viewLayerBase = context.layerBase;
        player.viewTransform = context.viewTransform;
    }
    Point2I viewOrigin() override { return {player.viewX, player.viewY}; }
    Point2I viewSize() override { return {player.viewWidth, player.viewHeight}; }
    TKaniObject* viewerObject() override { return &player; }
    int frameCounter() override { return player.frameCounter; }
    bool hasLevel() override { return player.level != nullptr; }
    uint32_t viewFlags() override { return static_cast<uint32_t>(player.drawFlags); }

    void addDrawObject(TDrawableObject* object) override {
        if (drawList && object) drawList->add(object);
    }
    bool pushObjectTransform(TDrawableObject*, double, double, double) override {
        ++transforms;
        return true;
    }
    bool pushObjectColorTransform(const TColorTransform&) override {
        ++colorTransforms;
        return true;
    }
    void popObjectTransform() override { --transforms; }
    void popObjectColorTransform() override { --colorTransforms; }

    void drawWorldImage(const TString& image, double x, double y, bool worldLayer, int sx, int sy, int width,
                        int height, double zoom) override {
        player.drawWorldImage(image, x, y, !worldLayer, sx, sy, width, height, zoom);
    }
    void drawImagePart(const TString& image, int x, int y, int sx, int sy, int width, int height,
                       TKaniObject*) override {
        player.drawImagePart(image, x, y, sx, sy, width, height);
    }
    void drawWorldText(const TString& text, double x, double y, int colour, bool deferred) override {
        player.drawWorldText(text, x, y, colour, deferred);
    }
    RectD worldTextArea(const TString& text, double x, double y) override {
        return player.worldTextArea(text, x, y);
    }
    void drawSpriteAt(int sprite, double x, double y) override { player.drawSpriteAt(sprite, x, y); }
    void drawSpriteCentered(int sprite, double x, double y) override {
        player.drawSpriteCentered(sprite, x, y);
    }

    void repaintScreenRect(RectD rect) override { player.addScreenDirtyRect(rect); }
    void repaintLevelRect(RectD rect) override { player.addWorldDirtyRect(rect); }
    void repaintLevelRectNextFrame(RectD rect) override { player.addNextFrameDirtyRect(rect); }

    TPlayer& player;
    // Where the listed objects go; null lists nothing.
    TList* drawList = nullptr;
    // Object transforms pushed and not yet popped.
    int transforms = 0;
    int colorTransforms = 0;
};

}  // namespace player_test
