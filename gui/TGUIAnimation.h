// TGUIAnimation: one show or hide transition of a control: a fade, a slide out of or into one
// side of the parent, a flip about the vertical axis seen in perspective, or a spinning shrink
// or grow. A native script object of class "TGUIAnimation" (referenced, never copied).
//
// Life: a control's createAnimation makes one and keeps it in its `animations` list (pinned,
// owned); the control's per-frame pass steps it once a frame and deletes it when step answers
// false; stopAnimations and the control's destruction delete it too. While a control holds
// transitions its drawing goes through renderControl; the flips and rotations draw the
// control's off-screen copy (`cachePanel`) as a textured mesh.
//
// Time: `currentTime` counts from creation, the delay included. A step adds the frame clock's
// progress since the last step, at most 0.05 s, so a stalled frame never makes a transition
// jump, and the first step adds nothing. Every live transition is on one list, so the time the
// cache spends redrawing can be taken back from all of them (delayAll). Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "scriptlib/Geometry.h"

class GuiControl;
class TList;
class TProperties;

class TGUIAnimation : public TKelnoVar {
public:
    // The transition kinds, 1-based as scripts see them through their names.
    enum Kind : int32_t {
        kNone = 0,
        kFadeOut = 1,
        kFadeIn = 2,
        kMoveOutLeft = 3,
        kMoveInLeft = 4,
        kMoveOutRight = 5,
        kMoveInRight = 6,
        kMoveOutTop = 7,
        kMoveInTop = 8,
        kMoveOutBottom = 9,
        kMoveInBottom = 10,
        kFlipOutLeft = 11,
        kFlipInLeft = 12,
        kFlipOutRight = 13,
        kFlipInRight = 14,
        kRotateOutLeft = 15,
        kRotateInLeft = 16,
        kRotateOutRight = 17,
        kRotateInRight = 18,
        kKindCount = 18,
    };

    // Appends itself to the list of live transitions.
    explicit TGUIAnimation(GuiControl* target);
    // Leaves the list of live transitions.
    ~TGUIAnimation() override;

    // transition = index; isShow for the even kinds 2..18, is3D above 10.
    void setTransition(int index);
    // One frame: true while the transition runs; at the end the target is shown or hidden and,
    // for a show with tabFirstOnShow, its first tab control takes the focus.
    bool step();

    // Takes seconds back from every live transition.
    static void delayAll(double seconds);
    // Draws c through its transitions with its top-left at (where.x, where.y); the size is c's
    // extent. Nothing without a parent or transitions, or while no transition has started.
    static void renderControl(GuiControl* c, RectI where);
    // The transition's name ("fadeout" ...), empty outside 1..18.
    static TString nameOf(int index);
    // The kind of a lower-case name, 0 when there is none.
    static int kindOf(const TString& lowerName);
    // Every live transition, in creation order.
    static TList& liveList();

    // The script table; made on first use, lives as long as the process.
    static TProperties* table();

    GuiControl* target = nullptr;  // not owned; the control owns the transition
    float currentTime = 0.0f;
    double lastTime = 0.0;
    float delay = 0.0f;
    float duration = 1.0f;
    bool tabFirstOnShow = true;
    TString timing{"linear"};
    int32_t transition = kNone;
    bool isShow = false;
    bool is3D = false;
};

// Merges the transition's script table with its parent; installGuiCore() calls it once.
void registerTGUIAnimation();
