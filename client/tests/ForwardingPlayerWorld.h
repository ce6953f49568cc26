// A LocalPlayerWorld (client/hooks.h) that hands every question to the one that answered when it
// was made: a test's recorder derives from it, overrides only what it records, and keeps the
// answers of the fixtures (or the provider) around it. Put it behind the seam with
// testing/ScopedSeam.h after it is made.
#pragma once

#include "client/hooks.h"

class ForwardingPlayerWorld : public LocalPlayerWorld {
public:
    ForwardingPlayerWorld() : next_(localPlayerWorld()) {}

    // What answered before.
    LocalPlayerWorld& next() const { return next_; }

    bool viewArea(TKelnoVar* player, RectI& area) override { return next_.viewArea(player, area); }
    void setViewSize(TKelnoVar* player, int width, int height) override {
        next_.setViewSize(player, width, height);
    }
    void resizeTileBuffers(TKelnoVar* player) override { next_.resizeTileBuffers(player); }
    bool viewContext(TKelnoVar* player, int32_t& layerBase, TTransform2D& viewTransform) override {
        return next_.viewContext(player, layerBase, viewTransform);
    }
    Point2I viewOrigin(TKelnoVar* player) override { return next_.viewOrigin(player); }
    void repaintScreenRect(TKelnoVar* player, RectD rect) override { next_.repaintScreenRect(player, rect); }
    void repaintLevelRect(TKelnoVar* player, RectD rect) override { next_.repaintLevelRect(player, rect); }
    bool neighbourhoodLevel(TKelnoVar* player, int column, int row, TServerLevel*& level) override {
        return next_.neighbourhoodLevel(player, column, row, level);
    }
    TServerLevel* currentMap(TKelnoVar* player) override { return next_.currentMap(player); }
    TList* knownPlayers(TKelnoVar* player) override { return next_.knownPlayers(player); }
    void updateBoard(TKelnoVar* player, int layer, int x, int y, int width, int height) override {
        next_.updateBoard(player, layer, x, y, width, height);
    }
    bool neighbourhoodInUse(TKelnoVar* player) override { return next_.neighbourhoodInUse(player); }
    uint32_t viewFlags(TKelnoVar* player) override { return next_.viewFlags(player); }
    void invalidateTileBuffers(TKelnoVar* player) override { next_.invalidateTileBuffers(player); }
    void removeNPCFromLevel(TKelnoVar* player, TKelnoVar* npc) override {
        next_.removeNPCFromLevel(player, npc);
    }
    void markNewAnimation(TKelnoVar* player) override { next_.markNewAnimation(player); }
    void addDrawObject(TKelnoVar* player, TDrawableObject* object) override {
        next_.addDrawObject(player, object);
    }
    bool pushObjectTransform(TKelnoVar* player, TDrawableObject* object, double sx, double sy,
                             double angle) override {
        return next_.pushObjectTransform(player, object, sx, sy, angle);
    }
    bool pushObjectColorTransform(TKelnoVar* player, const TColorTransform& transform) override {
        return next_.pushObjectColorTransform(player, transform);
    }
    void popObjectTransform(TKelnoVar* player) override { next_.popObjectTransform(player); }
    void popObjectColorTransform(TKelnoVar* player) override { next_.popObjectColorTransform(player); }
    int frameCounter(TKelnoVar* player) override { return next_.frameCounter(player); }
    Point2I viewSize(TKelnoVar* player) override { return next_.viewSize(player); }
    bool hasLevel(TKelnoVar* player) override { return next_.hasLevel(player); }
    void drawWorldImage(TKelnoVar* player, const TString& image, double x, double y, bool worldLayer, int sx,
                        int sy, int width, int height, double zoom) override {
        next_.drawWorldImage(player, image, x, y, worldLayer, sx, sy, width, height, zoom);
    }
    void drawImagePart(TKelnoVar* player, const TString& image, int x, int y, int sx, int sy, int width,
                       int height, TKaniObject* bodyColorOwner) override {
        next_.drawImagePart(player, image, x, y, sx, sy, width, height, bodyColorOwner);
    }
    void drawWorldText(TKelnoVar* player, const TString& text, double x, double y, int colour,
                       bool deferred) override {
        next_.drawWorldText(player, text, x, y, colour, deferred);
    }
    void drawSpriteAt(TKelnoVar* player, int sprite, double x, double y) override {
        next_.drawSpriteAt(player, sprite, x, y);
    }
    void drawSpriteCentered(TKelnoVar* player, int sprite, double x, double y) override {
        next_.drawSpriteCentered(player, sprite, x, y);
    }
    void setSpriteSheetOverride(const TString& image) override { next_.setSpriteSheetOverride(image); }
    uint32_t displayOptions(TKelnoVar* player) override { return next_.displayOptions(player); }
    bool ratingDisplayOn(TKelnoVar* player) override { return next_.ratingDisplayOn(player); }
    void putNPCInLevel(TKelnoVar* player, TServerNPC* npc) override { next_.putNPCInLevel(player, npc); }
    bool testBodyRect(TKelnoVar* player, double x, double y, double width, double height) override {
        return next_.testBodyRect(player, x, y, width, height);
    }
    void checkMapLevel(TKelnoVar* player, bool keepPosition) override {
        next_.checkMapLevel(player, keepPosition);
    }
    TKelnoVar* carriedNPC(TKelnoVar* player) override { return next_.carriedNPC(player); }
    void setCarriedNPC(TKelnoVar* player, TServerNPC* npc) override { next_.setCarriedNPC(player, npc); }
    void setSparringStart(TKelnoVar* player) override { next_.setSparringStart(player); }
    void removeWeapon(TKelnoVar* player, TServerNPC* weapon) override { next_.removeWeapon(player, weapon); }

private:
    LocalPlayerWorld& next_;
};
