// GuiBilliardCtrl: the GUI control that shows a pool table's balls and plays a computed shot
// back. Scripts give it the balls ("ballcolors", "ballpositions"), hand it a move list
// (setMoves, BallRecords.h), start the playback (startShoot) and hear "onBallsStopped" when the
// last move has been shown. The table picture and any cue are the scripts' own controls.
//
// Each frame pass plays one move frame: the moves up to the next frame end. Struck balls turn
// towards their new direction, every moving ball rolls (its orientation turns about the axis
// across its path), potted balls move from the table list to the pocket list; the frame's pot
// and strongest hit play their sounds (playSoundPanned, panned by x) and fire the particle
// effects of the script objects "Game_Billiard_Effect2" (pot) and "Game_Billiard_Effect1"
// (hard hit) when those are show-image controls with an emitter.
//
// Ownership: both ball lists and every ball in them are the control's; scripts see the lists
// live as the native arrays "balls" and "pocketballs". Outside data is bounded: at most
// pool::kMaxBalls balls in both lists together (further records ignored with one "games" line),
// coordinates always finite. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TList.h"
#include "base/TString.h"
#include "base/TStringList.h"
#include "games/pool/BallRecords.h"
#include "gui/GuiControl.h"

class TBilliardBall;
class TBilliardBallRenderer;
class TProperties;

class GuiBilliardCtrl : public GuiControl {
public:
    explicit GuiBilliardCtrl(const TString& name = TString());
    ~GuiBilliardCtrl() override;

    // The balls through the renderer (made on the first draw with a ball), then the children.
    void onRender(Point2I offset) override;
    // A move frame while playing; the roll-end sound on its time.
    void onPreRender() override;

    // --- what scripts call ------------------------------------------------------------------
    void setBallColors(const TString& text);
    void setBallPositions(const TString& text);
    TString ballPositions() const;
    void setMoves(const TString& text);
    void startShoot() { playing = true; }
    void finishMoves();
    // The first table ball with that index; null when none (the pocket list is not searched).
    TBilliardBall* findBall(int32_t index) const;
    // Values below 1 (and NaN) store 1; the renderer follows.
    void setBallDiameter(float value);

    // Plays the moves up to and including the next frame end.
    void playMoveFrame();

    static TProperties* table();

    // The balls, in drawing order after a sort: top of the table first.
    TList tableBalls;
    TList pocketBalls;
    std::vector<pool::TBilliardMove> moves;
    int32_t moveIndex = 0;
    bool playing = false;
    // Frame time at which the roll-end sound plays; 0 for none pending.
    double rollEndTime = 0.0;

    TString potSound, rollSound, rollEndSound;
    TStringList railSounds, collisionSounds;
    TString drawMode;
    float ballDiameter = 32.0f;
    float borderLeft = 53.0f;
    float borderTop = 55.0f;
    float borderRight = 743.0f;
    float borderBottom = 392.0f;
    std::unique_ptr<TBilliardBallRenderer> renderer;

protected:
    // Raises "onBallsStopped"; tests listen here.
    virtual void ballsStopped();

private:
    // A ball for an index: the table's, else a pocketed one brought back at rest; null when none.
    TBilliardBall* findOrRestoreBall(int32_t index);
    // A new ball appended to the table list; null (and one log line per text) past the limit.
    TBilliardBall* addBall(int32_t index, float x, float y, bool& limitLogged);
    void sortBalls();
    void potEffects(TBilliardBall* ball);
    void hitEffects(float strength, float hx, float hy);
};

// The particles of a hard hit's burst: 4 from strength 0.8, 5 at full strength.
int32_t burstParticles(float strength);

// The creator behind the type name "GuiBilliardCtrl".
TKelnoVar* createGuiBilliardCtrl(const TString& name);
