// The shooter's moving sprites: enemies on their paths, bullets, explosions and short-lived
// effects. Each belongs to one GuiSpriteCtrl, whose counters (enemies, divers, enemy bullets) it
// keeps while it lives; the control's list owns it and calls move once per frame.
#pragma once

#include <cstdint>

#include "games/GuiSpriteCtrl.h"
#include "scriptlib/TBezierPath.h"

// An enemy flies the paths of its wave entry, each relative to a base point that moves on to the
// end of every path flown: entering, homing in on its formation place, idling there, diving, and
// home again. It fires now and then and rams the ship.
class GuiSpriteEnemy final : public GuiSprite {
public:
    enum class State : int32_t { formation = 0, entering = 1, attacking = 2, secondAttack = 3, homing = 4 };
    static constexpr int32_t kHitPoints = 200;
    static constexpr int32_t kLargeHitPoints = 1500;
    static constexpr int32_t kLargeType = 4;
    // The rotation frame facing straight down.
    static constexpr int32_t kDownFrame = 18;

    explicit GuiSpriteEnemy(GuiSpriteCtrl* owner);
    ~GuiSpriteEnemy() override;
    bool move() override;

    void setEntry(GuiSpriteWaveEntry* entry);
    void setFrame(int32_t frame);
    // The current path has ended: the base moves on and the next state and path are chosen.
    void nextPath();
    void returnToFormation();

    bool isDiving() const { return state == State::attacking || state == State::secondAttack; }

    GuiSpriteWaveEntry* entry = nullptr;
    State state = State::entering;
    // The entry's path, or homingPath; never owned.
    TBezierPath* path = nullptr;
    double pathStart = 0;
    Point2F base;
    Point2F tangent;
    bool rotate = true;
    int32_t frame = -1;
    // A one-segment curve rebuilt whenever the enemy flies home.
    TBezierPath homingPath{4};
    State savedState = State::formation;
    TBezierPath* savedPath = nullptr;

private:
    // The homing curve from the base to the formation place, leaving along `departure` and
    // arriving from below.
    void buildHomingPath(Point2F departure);
    void fireIfChosen();
};

// A shot: the player's flies straight up and strikes enemies and enemy bullets; an enemy's flies
// at where the ship was and hits the ship.
class GuiSpriteBullet final : public GuiSprite {
public:
    static constexpr int32_t kHitPoints = 50;

    GuiSpriteBullet(GuiSpriteCtrl* owner, bool enemy);
    ~GuiSpriteBullet() override;
    bool move() override;

    double lastTime = 0;
    int32_t damage = 0;
    float velocityX = 0;
    float velocityY = 0;
};

// One picture per frame: 14 for a small explosion (size 0), 13 for a large one.
class GuiSpriteExplosion final : public GuiSprite {
public:
    GuiSpriteExplosion(GuiSpriteCtrl* owner, int32_t size) : GuiSprite(owner, Kind::plain), size(size) {}
    bool move() override;

    int32_t size;
    int32_t frame = -1;
};

// A picture shown for a while.
class GuiSpriteEffect final : public GuiSprite {
public:
    GuiSpriteEffect(GuiSpriteCtrl* owner, float duration);
    bool move() override;

    double startTime;
    float duration;
};
