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

    TPlayer* asLocalPlayer(TKelnoVar* object) override { return next_.asLocalPlayer(object); }
    TKaniObject* playerObject(TPlayer* player) override { return next_.playerObject(player); }
    bool viewArea(TPlayer* player, RectI& area) override { return next_.viewArea(player, area); }
    bool viewContext(TPlayer* player, int32_t& layerBase, TTransform2D& viewTransform) override {
        return next_.viewContext(player, layerBase, viewTransform);
    }
    Point2I viewOrigin(TPlayer* player) override { return next_.viewOrigin(player); }
    void repaintScreenRect(TPlayer* player, RectD rect) override { next_.repaintScreenRect(player, rect); }
    void repaintLevelRect(TPlayer* player, RectD rect) override { next_.repaintLevelRect(player, rect); }
    bool neighbourhoodLevel(TPlayer* player, int column, int row, TServerLevel*& level) override {
        return next_.neighbourhoodLevel(player, column, row, level);
    }
    TServerLevel* currentMap(TPlayer* player) override { return next_.currentMap(player); }
    TList* knownPlayers(TPlayer* player) override { return next_.knownPlayers(player); }
    void updateBoard(TPlayer* player, int layer, int x, int y, int width, int height) override {
        next_.updateBoard(player, layer, x, y, width, height);
    }
    bool neighbourhoodInUse(TPlayer* player) override { return next_.neighbourhoodInUse(player); }
    uint32_t viewFlags(TPlayer* player) override { return next_.viewFlags(player); }
    void invalidateTileBuffers(TPlayer* player) override { next_.invalidateTileBuffers(player); }
    void removeNPCFromLevel(TPlayer* player, TKelnoVar* npc) override {
        next_.removeNPCFromLevel(player, npc);
    }
    void markNewAnimation(TPlayer* player) override { next_.markNewAnimation(player); }
    void addDrawObject(TPlayer* player, TDrawableObject* object) override {
        next_.addDrawObject(player, object);
    }
    bool pushObjectTransform(TPlayer* player, TDrawableObject* object, double sx, double sy,
                             double angle) override {
        return next_.pushObjectTransform(player, object, sx, sy, angle);
    }
    bool pushObjectColorTransform(TPlayer* player, const TColorTransform& transform) override {
        return next_.pushObjectColorTransform(player, transform);
    }
    void popObjectTransform(TPlayer* player) override { next_.popObjectTransform(player); }
    void popObjectColorTransform(TPlayer* player) override { next_.popObjectColorTransform(player); }
    int frameCounter(TPlayer* player) override { return next_.frameCounter(player); }
    Point2I viewSize(TPlayer* player) override { return next_.viewSize(player); }
    bool hasLevel(TPlayer* player) override { return next_.hasLevel(player); }
    void drawWorldImage(TPlayer* player, const TString& image, double x, double y, bool worldLayer, int sx,
                        int sy, int width, int height, double zoom) override {
        next_.drawWorldImage(player, image, x, y, worldLayer, sx, sy, width, height, zoom);
    }
    void drawImagePart(TPlayer* player, const TString& image, int x, int y, int sx, int sy, int width,
                       int height, TKaniObject* bodyColorOwner) override {
        next_.drawImagePart(player, image, x, y, sx, sy, width, height, bodyColorOwner);
    }
    void drawWorldText(TPlayer* player, const TString& text, double x, double y, int colour,
                       bool deferred) override {
        next_.drawWorldText(player, text, x, y, colour, deferred);
    }
    void drawSpriteAt(TPlayer* player, int sprite, double x, double y) override {
        next_.drawSpriteAt(player, sprite, x, y);
    }
    void drawSpriteCentered(TPlayer* player, int sprite, double x, double y) override {
        next_.drawSpriteCentered(player, sprite, x, y);
    }
    void setSpriteSheetOverride(const TString& image) override { next_.setSpriteSheetOverride(image); }
    uint32_t displayOptions(TPlayer* player) override { return next_.displayOptions(player); }
    bool ratingDisplayOn(TPlayer* player) override { return next_.ratingDisplayOn(player); }
    void putNPCInLevel(TPlayer* player, TServerNPC* npc) override { next_.putNPCInLevel(player, npc); }
    bool testBodyRect(TPlayer* player, double x, double y, double width, double height) override {
        return next_.testBodyRect(player, x, y, width, height);
    }
    void checkMapLevel(TPlayer* player, bool keepPosition) override {
        next_.checkMapLevel(player, keepPosition);
    }
    TKelnoVar* carriedNPC(TPlayer* player) override { return next_.carriedNPC(player); }
    void setCarriedNPC(TPlayer* player, TServerNPC* npc) override { next_.setCarriedNPC(player, npc); }
    void setSparringStart(TPlayer* player) override { next_.setSparringStart(player); }
    void removeWeapon(TPlayer* player, TServerNPC* weapon) override { next_.removeWeapon(player, weapon); }
    void sendLook(TPlayer* player, TServerPlayer* receiver) override { next_.sendLook(player, receiver); }
    void setCarrying(TPlayer* player, bool carrying) override { next_.setCarrying(player, carrying); }
    void hurtByServer(TPlayer* player) override { next_.hurtByServer(player); }
    void testSwordHitBy(TPlayer* player, TServerPlayer* attacker) override {
        next_.testSwordHitBy(player, attacker);
    }
    const TStringList* minimapLevelNames(TPlayer* player) override { return next_.minimapLevelNames(player); }
    int minimapWidth(TPlayer* player) override { return next_.minimapWidth(player); }

private:
    LocalPlayerWorld& next_;
};
