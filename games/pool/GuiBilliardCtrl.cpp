/*
 * Keeps a pool table's balls in two lists, plays a parsed move list back one frame at a time and
 * draws the balls on the table. Script text creates, colours and places the balls; setMoves then
 * fills the move list and rewinds its cursor, and once startShoot has set the playing flag,
 * onPreRender advances the cursor until the list runs out. Playback looks balls up by index, so
 * they must exist before the moves run. Each frame's moves are applied first, and the pot and hit
 * noted on the way start their sounds and particles afterwards.
 */
#include "games/pool/GuiBilliardCtrl.h"

#include <cmath>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "client/hooks.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "games/pool/PoolMath.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/TBilliardBallRenderer.h"
#include "graphics/FrameTime.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TKelnoListArrayVar.h"
#include "scriptlib/RandomGenerators.h"
#include "vm/TScriptStateImpl.h"

namespace {

// Allocated and never freed, so the references stay valid while other statics are being destroyed.
static const TString& kHalloween = *new TString("halloween");
static const TString& kPotEffect = *new TString("Game_Billiard_Effect2");
static const TString& kHitEffect = *new TString("Game_Billiard_Effect1");

// Sounds are panned by x across the 800-pixel table view: -1 at its left edge, 1 at its right.
constexpr float kPanCentre = 400.0f;
// Nothing is clamped: x 400 gives 0 and x 600 gives 0.5, but an x outside 0 to 800 gives a value
// beyond -1 or 1.
float panAt(float x) {
    return (x - kPanCentre) / kPanCentre;
}

// A move shorter than this keeps the ball's direction; one turning by at least kStrikeTurn was
// struck (a hit, with a sound); a hit below kSilentStrength is silent, from kHardStrength on it
// bursts.
constexpr float kMinTurnDistance = 0.5f;
constexpr double kStrikeTurn = 0.5235987755982988;  // π/6
// A ball turns one radian per 10 pixels travelled, whatever its diameter. The same quotient serves
// as hit strength, so a 6-pixel move counts as 0.6.
constexpr float kPixelsPerRoll = 10.0f;
constexpr float kSilentStrength = 0.1f;
constexpr float kHardStrength = 0.8f;
constexpr float kBurstParticles = 5.0f;
constexpr double kRollEndDelay = 3.0;

// The number's roll stays on the visible cap of the ball: 0.7 to π − 0.7.
constexpr double kMinZAngle = 0.7;
constexpr double kMaxZAngle = 2.441592653589793;
constexpr float kMaxZAngleFloat = 2.4415927f;

// The emitter of a script object that is a show-image control with one; never made here.
TParticleEmitter* emitterOf(const TString& name, GuiShowImgCtrl*& control) {
    // The control is handed out as well because potEffects needs its bounds; an object of another
    // type ends up null here.
    control = dynamic_cast<GuiShowImgCtrl*>(findScriptObject(name));
    if (!control) return nullptr;
    TShowImg* image = control->getShowImg();
    return image ? image->emitter : nullptr;
}

// Orders by y, then by x, so balls lower on the table are drawn over those above them. It relies
// on finite coordinates: a NaN would compare as greater from both sides.
int compareBalls(void* a, void* b) {
    const auto* first = static_cast<const TBilliardBall*>(a);
    const auto* second = static_cast<const TBilliardBall*>(b);
    if (first->y != second->y) return first->y < second->y ? -1 : 1;
    if (first->x != second->x) return first->x < second->x ? -1 : 1;
    return 0;
}

TBilliardBall* ballAt(const TList& list, int i) {
    return static_cast<TBilliardBall*>(list.get(i));
}

TBilliardBall* firstWithIndex(const TList& list, int32_t index) {
    for (int i = 0; i < list.count(); ++i) {
        if (ballAt(list, i)->ballIndex == index) return ballAt(list, i);
    }
    return nullptr;
}

// The list holds bare pointers, so each ball is deleted before the entries are dropped.
void deleteAll(TList& list) {
    for (int i = 0; i < list.count(); ++i) delete ballAt(list, i);
    list.clear();
}

}  // namespace

GuiBilliardCtrl::GuiBilliardCtrl(const TString& name) : GuiControl(name), drawMode("3d") {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    // Scripts read the lists themselves; only the control changes them.
    if (variables) {
        // The variables get the addresses of the member lists, so scripts see later changes
        // without any copying.
        ownVariables()->add(new TKelnoListArrayVar("balls", &tableBalls));
        ownVariables()->add(new TKelnoListArrayVar("pocketballs", &pocketBalls));
    }
}

GuiBilliardCtrl::~GuiBilliardCtrl() {
    // The array variables go later with the variables and let go of the lists untouched.
    moves.clear();
    deleteAll(tableBalls);
    deleteAll(pocketBalls);
}

TKelnoVar* createGuiBilliardCtrl(const TString& name) {
    return new GuiBilliardCtrl(name);
}

void GuiBilliardCtrl::ballsStopped() {
    triggerEvent("onBallsStopped", "");
}

void GuiBilliardCtrl::setBallDiameter(float value) {
    // The test is false for NaN as well, which is how NaN ends up as 1.
    ballDiameter = value >= 1.0f ? value : 1.0f;
    if (renderer) renderer->diameter = ballDiameter;
}

TBilliardBall* GuiBilliardCtrl::findBall(int32_t index) const {
    return firstWithIndex(tableBalls, index);
}

TBilliardBall* GuiBilliardCtrl::addBall(int32_t index, float x, float y, bool& limitLogged) {
    // Both lists count, because a pocketed ball can return to the table without passing this check
    // again.
    if (tableBalls.count() + pocketBalls.count() >= pool::kMaxBalls) {
        if (!limitLogged) {
            TString line;
            line.format(false, "pool: a control holds at most %d balls; further records ignored",
                        pool::kMaxBalls);
            logFailure(line, "games");
            limitLogged = true;
        }
        return nullptr;
    }
    auto* ball = new TBilliardBall(index, x, y);
    tableBalls.add(ball);
    return ball;
}

void GuiBilliardCtrl::setBallColors(const TString& text) {
    static const TString& kRecordSeparator = *new TString(";");
    static const TString& kFieldSeparator = *new TString(":");
    static const TString& kStriped = *new TString("b");
    // The colour list is chosen when the text is applied; a later change of drawMode recolours
    // nothing until the colours are set again.
    const bool halloween = drawMode == kHalloween;
    TStringList entries;
    entries.tokenize(text, kRecordSeparator);
    bool limitLogged = false;
    for (int i = 0; i < entries.count(); ++i) {
        TStringList fields;
        fields.tokenize(entries.get(i), kFieldSeparator);
        // An entry's place in the text is its ball index. As first entry, "b:4:9" makes ball 0
        // striped with colour index 4 and number 9.
        TBilliardBall* ball = findBall(i);
        if (!ball) ball = addBall(i, 0.0f, 0.0f, limitLogged);
        // Past the limit only the balls the control already has take their entries.
        if (!ball) continue;
        ball->striped = fields.get(0) == kStriped;
        ball->setColor(fields.get(1).toInt(), halloween);
        ball->number = fields.get(2).toInt();
        ball->zAngle = static_cast<float>(randomDouble(kMinZAngle, kMaxZAngle));
        ball->angle = static_cast<float>(randomDouble(0.0, pool::kTwoPi));
    }
    repaint(false);
}

TBilliardBall* GuiBilliardCtrl::findOrRestoreBall(int32_t index) {
    if (TBilliardBall* ball = findBall(index)) return ball;
    TBilliardBall* pocketed = firstWithIndex(pocketBalls, index);
    if (!pocketed) return nullptr;
    // The ball only changes lists, so the total stays the same and its colour, number and
    // orientation survive.
    pocketBalls.remove(pocketed);
    tableBalls.add(pocketed);
    pocketed->speed = 0.0f;
    return pocketed;
}

void GuiBilliardCtrl::setBallPositions(const TString& text) {
    bool limitLogged = false;
    for (const pool::BallRecord& record : pool::readBallRecords(text)) {
        TBilliardBall* ball = findOrRestoreBall(record.index);
        if (!ball) {
            // The new ball already has its position. A later record with the same index finds this
            // ball and moves it.
            addBall(record.index, record.x, record.y, limitLogged);
            continue;
        }
        ball->x = record.x;
        ball->y = record.y;
        // Rolling adds to zAngle without limit, so a numbered ball is brought back to where its
        // number shows. An angle of 10 wraps to about 3.72 and is cut to 2.44; 6.5 wraps to about
        // 0.22 and is raised to 0.7. The negated test also catches NaN.
        if (ball->number >= 1 && ball->number <= 16) {
            double z = pool::wrapAngle(ball->zAngle);
            if (!(z >= kMinZAngle)) z = kMinZAngle;
            ball->zAngle = static_cast<float>(z);
            if (ball->zAngle > kMaxZAngleFloat) ball->zAngle = kMaxZAngleFloat;
        }
    }
    if (!tableBalls.isEmpty()) {
        sortBalls();
        repaint(false);
    }
}

// Pocketed balls are left out, so giving this text back to setBallPositions does not return them
// to the table.
TString GuiBilliardCtrl::ballPositions() const {
    TString out;
    for (int i = 0; i < tableBalls.count(); ++i) {
        const TBilliardBall* ball = ballAt(tableBalls, i);
        pool::appendBallRecord(out, ball->ballIndex, ball->x, ball->y);
    }
    return out;
}

void GuiBilliardCtrl::sortBalls() {
    tableBalls.sort(compareBalls);
}

// Does not start playback. If a shot is already playing, the next frame pass goes on from the
// start of the new list.
void GuiBilliardCtrl::setMoves(const TString& text) {
    pool::parseMoves(text, moves);
    moveIndex = 0;
}

// Skips the rest of a shot. Only the pots from the cursor on are applied; balls still on the table
// stay where they are until setBallPositions places them.
void GuiBilliardCtrl::finishMoves() {
    if (moves.empty()) return;
    for (size_t i = static_cast<size_t>(moveIndex < 0 ? 0 : moveIndex); i < moves.size(); ++i) {
        if (moves[i].kind != pool::TBilliardMove::kPot) continue;
        if (TBilliardBall* ball = findBall(moves[i].ball)) {
            tableBalls.remove(ball);
            pocketBalls.add(ball);
        }
    }
    // The cursor takes the old size before the list is emptied, so it lies past the end. A control
    // still playing therefore ends on its next frame pass and raises the stop event there.
    moveIndex = static_cast<int32_t>(moves.size());
    moves.clear();
    repaint(false);
}

void GuiBilliardCtrl::onPreRender() {
    if (playing) {
        playMoveFrame();
        repaint(false);
    }
    // Checked outside the playing branch because the sound can fall due after the shot has ended.
    // The time is cleared first so that it plays once.
    if (rollEndTime > 0 && rollEndTime <= frameTime) {
        rollEndTime = 0;
        if (!rollEndSound.isEmpty()) platformShell().playSoundPanned(rollEndSound, 0.0f, 1.0f);
    }
}

void GuiBilliardCtrl::playMoveFrame() {
    TBilliardBall* potted = nullptr;
    float hitStrength = 0.0f, hitX = 0.0f, hitY = 0.0f;
    bool moved = false;
    const float d = ballDiameter;
    while (moveIndex >= 0 && static_cast<size_t>(moveIndex) < moves.size()) {
        const pool::TBilliardMove& move = moves[static_cast<size_t>(moveIndex)];
        // The frame end is consumed too, so the next call starts with the following frame's moves.
        if (move.kind == pool::TBilliardMove::kFrameEnd) {
            ++moveIndex;
            break;
        }
        // Null when the ball is not on the table; its move is then passed over, but the cursor
        // still advances.
        TBilliardBall* ball = findBall(move.ball);
        if (ball && move.kind == pool::TBilliardMove::kPot) {
            tableBalls.remove(ball);
            pocketBalls.add(ball);
            // With several pots in one frame, the last one gets the sounds and particles.
            potted = ball;
        } else if (ball && move.kind == pool::TBilliardMove::kMove) {
            const float dx = move.x - ball->x, dy = move.y - ball->y;
            const float dist = std::sqrt(dx * dx + dy * dy);
            const float roll = dist / kPixelsPerRoll;
            if (dist >= kMinTurnDistance) {
                const double dir = getAngle(dx, dy);
                // Compares with the old direction, so it must come before the angle is overwritten
                // below. A ball heading 0 that turns to π/2 over 6 pixels is a hit of strength
                // 0.6.
                if (pool::angleDistance(dir, ball->angle) >= kStrikeTurn) {
                    const float strength = roll < 1.0f ? roll : 1.0f;
                    // On equal strength the earlier ball stays the hit ball.
                    if (strength > hitStrength) {
                        hitStrength = strength;
                        // The contact point lies half a diameter behind the new position on the
                        // new path: with diameter 32 and dir 0, a move to (200, 100) gives (184,
                        // 100). The y term has the opposite sign because the table's y grows
                        // downwards.
                        hitX = static_cast<float>(move.x - std::cos(dir) * d / 2);
                        hitY = static_cast<float>(move.y + std::sin(dir) * d / 2);
                    }
                }
                ball->angle = static_cast<float>(dir);
            }
            ball->zAngle += roll;
            // The rolling axis lies a quarter turn from the path. After a very short move this
            // uses the kept direction.
            const double across = double(ball->angle) + pool::kHalfPi;
            const MatrixF turn = axisAngleToMatrix(
                {{static_cast<float>(std::cos(across)), static_cast<float>(-std::sin(across)), 0.0f}, roll});
            // Matrix products do not commute: the new turn goes on the left of the accumulated
            // orientation, and swapping the two would give a different spin.
            ball->orientation = pool::multiplyMatrices(turn, ball->orientation);
            ball->x = move.x;
            ball->y = move.y;
            moved = true;
        }
        ++moveIndex;
    }
    if (moved && !tableBalls.isEmpty()) {
        sortBalls();
        repaint(false);
    }
    // Also true at once for an empty list, so starting without moves still raises the event. The
    // flag is cleared before the call so that a startShoot made from the event is not undone.
    if (moveIndex < 0 || static_cast<size_t>(moveIndex) >= moves.size()) {
        playing = false;
        ballsStopped();
    }
    // The ball is in the pocket list by now but keeps its last table position, which places the
    // effects.
    if (potted) potEffects(potted);
    if (hitStrength > 0.0f && hitStrength >= kSilentStrength) hitEffects(hitStrength, hitX, hitY);
}

void GuiBilliardCtrl::potEffects(TBilliardBall* ball) {
    const float pan = panAt(ball->x);
    PlatformShell& sounds = platformShell();
    if (!potSound.isEmpty()) sounds.playSoundPanned(potSound, pan, 1.0f);
    // The cue ball (colour index 0) comes back: it does not roll down the return.
    if (!rollSound.isEmpty() && ball->colourIndex != 0) {
        sounds.playSoundPanned(rollSound, pan, 1.0f);
        // Another pot within the delay overwrites the time, so both share one end sound.
        if (!rollEndSound.isEmpty()) rollEndTime = frameTime + kRollEndDelay;
    }
    GuiShowImgCtrl* effect = nullptr;
    TParticleEmitter* emitter = emitterOf(kPotEffect, effect);
    if (!emitter) return;
    const float d = ballDiameter;
    // The upper limit is applied before the lower, so -8 wins in a very narrow control. With x
    // 780, diameter 32 and width 760, 716 is cut to 704.
    float ex = ball->x - d / 2 - 48;
    if (ex > float(effect->bounds.width) - 56) ex = float(effect->bounds.width) - 56;
    if (ex < -8) ex = -8;
    float ey = ball->y - d / 2 - 48;
    if (ey > float(effect->bounds.height) - 56) ey = float(effect->bounds.height) - 56;
    if (ey < -8) ey = -8;
    // Added after the limits, so in a control at least 48 high the emission y runs from 24 to the
    // height less 24.
    ey += 32;
    emitter->Particles_Emit({ex, ey, 0.0f}, getTickCount(), false);
}

void GuiBilliardCtrl::hitEffects(float strength, float hx, float hy) {
    const float d = ballDiameter;
    // A contact point within one diameter of a border counts as a rail hit. With the default sizes
    // that is x below 85 or above 711, or y below 87 or above 360.
    const bool rail =
        hx < d + borderLeft || hx > borderRight - d || hy < d + borderTop || hy > borderBottom - d;
    const TStringList& list = rail ? railSounds : collisionSounds;
    if (list.count() > 0) {
        // The count check above keeps this remainder from dividing by zero.
        const uint32_t pick = randomNextSeed() % static_cast<uint32_t>(list.count());
        platformShell().playSoundPanned(list.get(static_cast<int>(pick)), panAt(hx), strength);
    }
    if (strength < kHardStrength) return;
    GuiShowImgCtrl* effect = nullptr;
    TParticleEmitter* emitter = emitterOf(kHitEffect, effect);
    if (!emitter) return;
    // Set directly: the property's clamping is for scripts.
    emitter->nrOfParticles = burstParticles(strength);
    emitter->Particles_Emit({hx - 64, hy - 32, 0.0f}, getTickCount(), false);
}

int32_t burstParticles(float strength) {
    // The small addend lifts a product that rounding left just under a whole number. Strength 0.9
    // gives 4.5001, so 4 particles.
    return static_cast<int32_t>(std::floor(strength * kBurstParticles + 0.0001f));
}

void GuiBilliardCtrl::onRender(Point2I offset) {
    {
        PROFILE_SECTION("Draw_BilliardCtrl");
        if (!tableBalls.isEmpty()) {
            // Made late so that it gets the diameter and draw mode set before the first drawn
            // ball; setBallDiameter passes on later diameters.
            if (!renderer) renderer = std::make_unique<TBilliardBallRenderer>(ballDiameter, drawMode);
            renderer->draw(offset, tableBalls);
        }
    }
    renderChildControls(offset);
}
