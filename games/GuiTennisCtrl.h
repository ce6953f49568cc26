// GuiTennisCtrl: the control of the tennis mini-game. It flies one ball over a court seen in
// perspective; the game's rules (hitting, scoring, sides) live in the scripts, which serve and
// return the ball with shoot, read where it is (ballx/bally/ballz in court space, realx/realy on
// the screen) and hear every bounce as "onBallBounced".
//
// Court space: x across the court (0 at the screen centre x), y along it (negative values, the
// far half, drawn higher up and narrower), z the height above the ground; distances in court
// pixels, velocities in pixels per frame. Each frame (onPreRender) makes one flight step while
// the ball is in flight: gravity, a bounce on the ground with friction, the slow-down over the far
// half, and the trailing particle effect of a named global show-image control.
//
// The projection (realx, realy and the shadow's place) is recomputed only by shoot, a flight step
// or a write of ballx/bally/ballz: a script that changes a perspective value sees it on the next
// of those, as the game's scripts expect. courtwidth is kept for the scripts only.
//
// Every value is a script's to write, NaN and huge ones included: a court height of 0 counts the
// depth ratio as 0, and the places drawn are saturated so no NaN or unbounded coordinate reaches
// the panel. Game thread only; a bounce's event handler may free the control, so the event is the
// last thing a step does.
#pragma once

#include "base/TString.h"
#include "gui/GuiControl.h"

class TProperties;

class GuiTennisCtrl : public GuiControl {
public:
    explicit GuiTennisCtrl(const TString& name = TString());
    ~GuiTennisCtrl() override;

    // One flight step.
    void onPreRender() override;
    // The shadow under its colour effect, the ball, then the children.
    void onRender(Point2I offset) override;

    // Starts a flight from "x,y,z" with velocity "x,y,z" (a text without three numbers reads as
    // (0, 0, 0)); the time factor scales every step.
    void shoot(int32_t side, const TString& position, const TString& velocity, double timeFactor);
    // The ball stays where it is; bounced keeps its count.
    void stop() { inFlight = false; }
    // The per-frame step; nothing while the ball is not in flight.
    void flightStep();
    // realx/realy and the shadow's place from the ball's court position.
    void project();

    // Where the ball and its shadow are drawn, in control coordinates, saturated: NaN reads 0
    // and values beyond ±kMaxDrawCoordinate stop there.
    static constexpr float kMaxDrawCoordinate = 1.0e6f;
    float drawnBallX() const;
    float drawnBallY() const;
    float drawnShadowX() const;
    float drawnShadowY() const;

    static TProperties* table();

    bool inFlight = false;
    float ballX = 0;
    float ballY = 0;
    float ballZ = 0;
    float velocityX = 0;
    float velocityY = 0;
    float velocityZ = 0;
    // Downward speed gathered since the shot or the last bounce.
    float fallSpeed = 0;
    float timeFactor = 1;
    int32_t side = 0;
    int32_t bounced = 0;
    bool slowDown = false;
    float realX = 0;
    float realY = 0;
    float shadowX = 0;
    float shadowY = 0;
    TString shadowImage;
    float shadowAlpha = 0.5f;
    TString ballImage;
    // The global show-image control whose particles trail the ball.
    TString moveEffect;
    float courtWidth = 180;
    float courtHeight = 360;
    float screenCenterX = 330;
    float screenCenterY = 268;
    float gravity = 0.8f;
    float bounceFriction = 0.6f;
    float bounceFrictionZ = 0.66f;
    float slowDownFactor = 0.4f;
    float slowDownMax = 0.5f;
    float slowDownServe = 0.8f;
    float stopAtHeight = 2;
    float perspectiveXFactor0 = 0.2f;
    float perspectiveXFactor1 = 0.9f;
    float perspectiveYOffset = -50;
    float perspectiveYFactor0 = 0.65f;
    float perspectiveYFactor1 = 0.42f;
    float perspectiveShadowFactor0 = 0.1f;
    float perspectiveShadowFactor1 = 0.75f;

private:
    // y / court height; 0 when that is not a number (a court height of 0, infinite values).
    float depthRatio() const;
    // The slow-down's share of the step at the ball's depth.
    float slowDownScale() const;
    void emitTrail() const;
};

// The creator of the type name "GuiTennisCtrl".
TKelnoVar* createGuiTennisCtrl(const TString& name);
// Registers the class GuiTennisCtrl with its creator.
void registerTennis();
