#include "games/GuiTennisCtrl.h"

#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "base/Profiler.h"
#include "client/settings/FloatNarrowing.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TScriptUniverse.h"
#include "scriptlib/Geometry.h"

namespace {

// The ball and shadow images are 12 pixels wide: realx/realy and the shadow's place are their top
// left corners, half an image up and left of the projected point.
constexpr float kImageHalf = 6;
// Where the trail's particles start, relative to the ball image's corner.
constexpr float kTrailOffsetX = 27;
constexpr float kTrailOffsetY = 28;
// The colour effect mode that multiplies the image's colour and alpha.
constexpr int kMultiplyEffect = 1;

const TString& kBounceEvent() {
    static const TString& name = *new TString("onBallBounced");
    return name;
}

float saturated(float value) {
    if (std::isnan(value)) return 0;
    return std::clamp(value, -GuiTennisCtrl::kMaxDrawCoordinate, GuiTennisCtrl::kMaxDrawCoordinate);
}

void drawWhole(const TString& image, double x, double y) {
    if (image.isEmpty()) return;
    const Point2I size = getImageSize(image);
    if (size.x <= 0 || size.y <= 0) return;
    Draw_Image(image, x, y, size.x, size.y, 0, 0, size.x, size.y);
}

}  // namespace

GuiTennisCtrl::GuiTennisCtrl(const TString& name)
    : GuiControl(name),
      shadowImage("skilltennis_ballshadow.png"),
      ballImage("skilltennis_ball.png"),
      moveEffect("Game_Tennis_BallEffect") {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    project();
}

GuiTennisCtrl::~GuiTennisCtrl() = default;

void GuiTennisCtrl::onPreRender() {
    GuiControl::onPreRender();
    flightStep();
}

void GuiTennisCtrl::shoot(int32_t newSide, const TString& position, const TString& velocity, double factor) {
    Point3F start;
    Point3F speed;
    parsePoint3F(position, start);
    parsePoint3F(velocity, speed);
    inFlight = true;
    ballX = start.x;
    ballY = start.y;
    ballZ = start.z;
    velocityX = speed.x;
    velocityY = speed.y;
    velocityZ = speed.z;
    fallSpeed = 0;
    timeFactor = saturateToFloat(factor);
    side = newSide;
    bounced = 0;
    project();
}

float GuiTennisCtrl::depthRatio() const {
    const float k = ballY / courtHeight;
    return std::isfinite(k) ? k : 0.0f;
}

float GuiTennisCtrl::slowDownScale() const {
    if (!slowDown || !(ballY < 0)) return 1;
    // A serve (time factor exactly 1) slows down by the same share over the whole far half.
    if (timeFactor == 1) return slowDownServe;
    return 1 - std::min(std::fabs(depthRatio()) * slowDownFactor, slowDownMax);
}

void GuiTennisCtrl::flightStep() {
    if (!inFlight) return;
    const float t = timeFactor;
    const float s = slowDownScale();
    ballZ += s * t * (velocityZ - fallSpeed);
    if (ballZ < 0) {
        // The speed at which it struck the ground, turned upwards and damped.
        velocityZ = (fallSpeed - velocityZ) * bounceFrictionZ;
        if (velocityZ < stopAtHeight) inFlight = false;
        fallSpeed = 0;
        ballZ = 0;
        velocityX *= bounceFriction;
        velocityY *= bounceFriction;
        ++bounced;
        ballX += velocityX;
        ballY += velocityY;
        project();
        // Last: a handler may free the control.
        triggerEvent(kBounceEvent(), "");
        return;
    }
    fallSpeed += gravity * t * s;
    ballX += s * (velocityX * t);
    ballY += s * (velocityY * t);
    project();
    emitTrail();
}

void GuiTennisCtrl::project() {
    const float k = depthRatio();
    const float hx = (k * perspectiveXFactor0 + 1) * perspectiveXFactor1 * ballX;
    const float f = ballY > 0 ? perspectiveYFactor0 : perspectiveYFactor1;
    const float vy = f * ballY + perspectiveYOffset;
    const float hs = (k * perspectiveShadowFactor0 + 1) * perspectiveShadowFactor1;
    realX = hx + screenCenterX - kImageHalf;
    realY = vy + screenCenterY - hs * ballZ - kImageHalf;
    shadowX = hx + screenCenterX - kImageHalf;
    // The shadow lies on the ground: half an image lower than the ball would at height 0.
    shadowY = vy + screenCenterY;
}

void GuiTennisCtrl::emitTrail() const {
    if (moveEffect.isEmpty()) return;
    TScriptUniverse* u = currentUniverse.get();
    auto* effect = u ? dynamic_cast<GuiShowImgCtrl*>(u->findVar(moveEffect)) : nullptr;
    TShowImg* img = effect ? effect->getShowImg() : nullptr;
    if (!img || !img->emitter) return;
    img->emitter->Particles_Emit({drawnBallX() - kTrailOffsetX, drawnBallY() - kTrailOffsetY, 0},
                                 getTickCount(), false);
}

float GuiTennisCtrl::drawnBallX() const {
    return saturated(realX);
}

float GuiTennisCtrl::drawnBallY() const {
    return saturated(realY);
}

float GuiTennisCtrl::drawnShadowX() const {
    return saturated(shadowX);
}

float GuiTennisCtrl::drawnShadowY() const {
    return saturated(shadowY);
}

void GuiTennisCtrl::onRender(Point2I offset) {
    {
        PROFILE_SECTION("Draw_TennisCtrl");
        // An alpha is a share: NaN and values outside 0..1 stop at its ends.
        const float alpha = std::isnan(shadowAlpha) ? 0.0f : std::clamp(shadowAlpha, 0.0f, 1.0f);
        pushColorEffect({1, 1, 1, alpha}, kMultiplyEffect);
        drawWhole(shadowImage, double(offset.x) + drawnShadowX(), double(offset.y) + drawnShadowY());
        popColorTransform();
        drawWhole(ballImage, double(offset.x) + drawnBallX(), double(offset.y) + drawnBallY());
    }
    renderChildControls(offset);
}
