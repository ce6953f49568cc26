// GuiShowImgCtrl: a control that shows one show-image (display/TShowImg.h) — an image, a text,
// a polygon, a sprite, a kani animation with its actor or a host shape — at a point of the
// control (offsetx, offsety), moving with the control. No fill and no border of its own; the
// children are drawn on top.
//
// The control's variables own the show-image (the member "showimg", on screen layer code 4) and
// the show-image is joined to the control, so its properties and its kind's ("image", "text",
// "zoom", "actor"…) answer as the control's. The control's table takes out the inherited "red",
// "green", "blue", "alpha", "mode" and "style", so those reach the show-image; "layer" is the
// show-image's layer code; every other control property keeps its meaning. The control holds the
// show-image through a handle: a script that deletes or replaces the member "showimg" leaves a
// control that draws and animates nothing, never one that points at (or joins) a dead
// show-image.
//
// Each frame pass steps the show-image while a local player exists (without one nothing of it is
// drawn or animated) and keeps its place in step with the control. Whether a kani animation
// needs a redraw is read from the actor itself: a small record of what it shows (its animation,
// step, direction, place and look) is compared after the step, which also catches scripts that
// changed it between frames. The world's dirty region is not the control's to read or clear:
// the world view turns it into its own repaints. Game thread only.
#pragma once

#include <cstdint>

#include "base/ColorF.h"
#include "base/TString.h"
#include "gui/GuiControl.h"
#include "vm/TVarHandle.h"

class TPlayer;
class TProperties;
class TShowImg;

class GuiShowImgCtrl : public GuiControl {
public:
    explicit GuiShowImgCtrl(const TString& name = TString());
    // The show-image stays in the variables, which delete it afterwards; it no longer names the
    // control.
    ~GuiShowImgCtrl() override;

    // The base (children), then the show-image follows the control.
    void positionChanged() override;
    // The show-image at the offset (drawn for the local player), then the children.
    void onRender(Point2I offset) override;
    // The step, the redraw decision and the place; see the class comment.
    void onPreRender() override;
    // A polygon show-image takes only presses inside the polygon as last drawn.
    GuiControl* findHitControl(Point2I point, int layer, int tolerance) override;
    // The base, then a redraw when the arrived file is the show-image's image or texture.
    bool onFileDownloaded(const TString& fileName) override;

    // Moves the show-image to the control's point (offsetx, offsety) on the canvas; a move marks
    // the control.
    void updatePosition();

    // The shown show-image; null once the control's variables lost it.
    TShowImg* getShowImg() const;

    // --- the script properties -------------------------------------------------------------------
    // The animation, then the default look in place of the player's (as "dir").
    void setAni(const TString& text);
    void setDir(int32_t direction);
    void setOffset(int32_t x, int32_t y);

    static TProperties* table();

    int32_t offsetx = 0;
    int32_t offsety = 0;

private:
    // The show-image as the control makes it: one that takes itself out of the control's joined
    // objects when a script deletes it, so no lookup through the control reaches a dead object.
    class HostedShowImg;

    // What a kani show-image's actor shows, as far as it is cheap to compare.
    struct ActorPicture {
        const void* actor = nullptr;
        const void* animation = nullptr;
        int32_t step = 0;
        int32_t frame = 0;
        int32_t movieFrame = 0;
        int32_t dir = 0;
        double x = 0;
        double y = 0;
        int32_t layer = 0;
        bool visible = false;
        float zoom = 1;
        float rotation = 0;
        float stretchx = 1;
        float stretchy = 1;
        ColorF colour;
        uint8_t mode = 0;
        TString body, head, shield, sword;

        bool operator==(const ActorPicture& other) const;
    };
    // The record of the show-image's actor; the empty record for another kind.
    static ActorPicture pictureOf(TShowImg* showImg);
    // After the control moved its show-image: a kani actor comes along.
    static void placeShowImg(TShowImg* showImg, double x, double y);
    // The turned-off player look gives the actor the default one.
    void dropPlayerLook(TShowImg* showImg);

    TVarHandle showImgLink;
    ActorPicture lastPicture;
};

// The creator of the type name "GuiShowImgCtrl".
TKelnoVar* createGuiShowImgCtrl(const TString& name);

// Registers the script class "GuiShowImgCtrl" with its creator.
void registerGuiShowImgCtrl();
