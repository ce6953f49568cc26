// The sprite shooter's rules, case by case: set-up and waves, the ship's steering, firing and
// health bar, hits, the enemies' paths and states, the score and the lost game, and what bad
// extents, numbers and files do.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <utility>

#include "games/tests/ShooterSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace shooter_rules_test {
namespace {

using namespace shooter_test;

// At the default height of 320 a ship placed at y 420 starts below the field; the first frame
// moves it up to y 300.
class Shooter : public ShooterFixture {};

// The ship's own field is taller: the ship at y 420 lies inside, so its shots fly.
class TallShooter : public ShooterFixture {
public:
    TallShooter() : ShooterFixture(480, 480) {}
};

// The enemy's `entry` points at the caller's object, so the entry has to outlive the enemy. The
// result is null when the list has no room left.
GuiSpriteEnemy* spawn(GuiSpriteCtrl& control, GuiSpriteWaveEntry& entry) {
    GuiSpriteEnemy* enemy = control.createEnemy();
    if (enemy) enemy->setEntry(&entry);
    return enemy;
}

// An entry without paths: its enemy stays at its start (which is also its home).
std::unique_ptr<GuiSpriteWaveEntry> standingEntry(Point2F at, int32_t type = 0) {
    // Default-constructed names, one for each path slot, leave the entry with nothing to fly.
    const TString none[GuiSpriteWaveEntry::pathSlots];
    // `at` goes in as both start and home, and the delay is 0.
    return std::make_unique<GuiSpriteWaveEntry>(0.0f, type, at, at, none);
}

// --- set-up and waves ---------------------------------------------------------------------

TEST_F(Shooter, ANewControlRunsAGameWhoseFirstFrameBuildsTheWaves) {
    GuiSpritePlayer& player = control->playerRecord();
    // Slots 0 to 5 hold the background, 6 the ship, 7 the shield and 10 to 19 the health bar; 8
    // and 9 are left free, which makes 20.
    ASSERT_EQ(control->slotCount(), 20);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(str(control->slot(i)->image), "starvex_background.png");
        // Two columns of three rows of the 496 × 314 picture, with the first row one picture above
        // the field. Tile 5, for example, sits at (496, 314).
        EXPECT_EQ(control->slot(i)->x, (i % 2) * 496.0f) << i;
        EXPECT_EQ(control->slot(i)->y, (i / 2) * 314.0f - 314.0f) << i;
    }
    EXPECT_EQ(control->slot(6), player.ship);
    EXPECT_EQ(control->slot(7), player.shield);
    EXPECT_EQ(player.ship->x, 330);
    EXPECT_EQ(player.ship->y, 420);
    EXPECT_EQ(player.ship->hitPoints, 400);
    EXPECT_EQ(player.shield->hitPoints, 200);
    EXPECT_EQ(control->slot(8), nullptr);
    EXPECT_EQ(control->slot(9), nullptr);
    EXPECT_EQ(control->waveCount(), 0) << "the table waits for the first frame";

    frame();
    ASSERT_EQ(control->waveCount(), 3);
    EXPECT_EQ(control->wave(0).size(), 20u);
    EXPECT_EQ(control->wave(1).size(), 17u);
    EXPECT_EQ(control->wave(2).size(), 11u);
    EXPECT_EQ(lines("sound skills"), std::vector<std::string>{"sound skills_enemyappear.wav"});
    const std::vector<GuiSpriteEnemy*> enemies = spritesOf<GuiSpriteEnemy>();
    ASSERT_EQ(enemies.size(), 1u) << "only the entry with delay 0 is due";
    // 491 is 11 pixels past the right edge at 480, the mirror of the left entries' start at -11.
    // No path time has passed yet, so the enemy still stands at its start.
    EXPECT_EQ(enemies[0]->x, 491);
    EXPECT_EQ(enemies[0]->y, 135);
    EXPECT_EQ(enemies[0]->entry->home.x, 408);
    EXPECT_EQ(enemies[0]->entry->home.y, 47);
    EXPECT_EQ(control->wave(0)[5]->start.x, -11) << "left entries start just outside";
    const GuiSpriteWaveEntry& large = *control->wave(2)[0];
    EXPECT_EQ(large.type, 4);
    EXPECT_EQ(large.path(GuiSpriteWaveEntry::attackPath), nullptr);
    // Spawned by hand, because its wave would begin only after the two before it are gone.
    GuiSpriteEnemy* alien = spawn(*control, *control->wave(2)[0]);
    EXPECT_EQ(alien->hitPoints, 1500);
    EXPECT_EQ(str(alien->image), "starvex_alien4.png");
}

TEST_F(Shooter, TheBackgroundScrollsThreePixelsPerFrameAndWrapsAtTheBottom) {
    frame(0.05);
    // -314 + 3 = -311, and the lower row goes from 314 to 317.
    EXPECT_EQ(control->slot(0)->y, -311);
    EXPECT_EQ(control->slot(5)->y, 317);
    frame(2.0) /* per frame, not per second */;
    EXPECT_EQ(control->slot(0)->y, -308);
    // 317 + 3 = 320 reaches the field's height, so three picture heights (3 × 314 = 942) come off
    // and the tile continues at -622, above the rows still on view. Slot 4 shares the row and
    // jumps in the same frame.
    EXPECT_EQ(control->slot(5)->y, 320 - 942) << "reaching the height jumps up by three rows";
    EXPECT_EQ(control->slot(4)->y, 320 - 942);
}

TEST_F(Shooter, AWaveBeginsOnlyWhenEveryEnemyIsGoneAndTheWavesCycle) {
    frame();
    // Four rounds pass through waves 0, 1, 2 and 0 again, so the wrap from the last wave to the
    // first is covered.
    for (int round = 0; round < 4; ++round) {
        frameTime += 20;  // every entry of the wave is due
        frame();
        const int32_t wave = control->waveIndex;
        ASSERT_EQ(control->spawnedCount, static_cast<int32_t>(control->wave(wave).size()));
        ASSERT_EQ(control->enemyCount, control->spawnedCount);
        // Setting the hit points only marks the enemies; the next frame finds them at zero,
        // explodes them and takes them off the count.
        for (GuiSpriteEnemy* enemy : spritesOf<GuiSpriteEnemy>()) enemy->hitPoints = 0;
        frame();  // they explode
        EXPECT_EQ(control->enemyCount, 0);
        EXPECT_EQ(control->waveIndex, wave) << "the next wave waits for the next frame";
        // Cleared here so that the sound check below sees just what the start of the next wave
        // plays.
        trace().clear();
        frameTime += 20;
        frame();
        EXPECT_EQ(control->waveIndex, (wave + 1) % 3);
        EXPECT_EQ(lines("sound skills"), std::vector<std::string>{"sound skills_enemyappear2.wav"});
    }
}

// --- the ship -----------------------------------------------------------------------------

TEST_F(Shooter, TheShipSteersByTilt) {
    // A reading at angle a off the neutral direction, not lying flat.
    auto tilted = [](double a) {
        // Angle 0 gives x -1 and y 0, the neutral direction. The z of -0.5 keeps the reading apart
        // from the flat one (0, 0, -1), which does not steer at all.
        return std::make_tuple(static_cast<float>(-std::cos(a)), static_cast<float>(std::sin(a)), -0.5f);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::tuple<float, float, float> reading;
        double seconds;
        float dx;
        const char* image;
    };
    // The expected steps fit 512 pixels per second for each radian off neutral: a quarter turn
    // gives 1.5708 × 512 × 0.05 = 40.2124, and 0.197 gives 5.0432. The dead zone ends at π/16 =
    // 0.19635, between the 0.196 and 0.197 rows. At 0.2 and 0.001 s the step would be 0.1, so the
    // minimum of 1 applies. The ten-second row ends at the right margin: 460 - 330 = 130. Readings
    // that are not finite leave the ship level and in place.
    const Case cases[] = {
        {"lying flat", {0, 0, -1}, 0.05, 0, "starvex_ship0.png"},
        {"tilted left", {0, 0.5f, -0.8f}, 0.05, -40.2124f, "starvex_ship1.png"},
        {"tilted right", {0, -0.5f, -0.8f}, 0.05, 40.2124f, "starvex_ship2.png"},
        {"within a sixteenth of neutral", tilted(0.196), 0.05, 0, "starvex_ship0.png"},
        {"just beyond it", tilted(0.197), 0.05, -5.0432f, "starvex_ship1.png"},
        {"a short frame moves at least one pixel", tilted(-0.2), 0.001, 1, "starvex_ship2.png"},
        {"a long frame at most 500", {0, -0.5f, -0.8f}, 10, 130, "starvex_ship2.png"},
        {"x not a number", {nan, 0.5f, -0.8f}, 0.05, 0, "starvex_ship0.png"},
        {"y endless", {0, inf, -0.8f}, 0.05, 0, "starvex_ship0.png"},
        {"z not a number", {0, 0.5f, nan}, 0.05, 0, "starvex_ship0.png"},
    };
    for (const Case& c : cases) {
        // A new game for each row keeps the position and picture of the row before out of the
        // result.
        control->startGame();
        GuiSpritePlayer& player = control->playerRecord();
        // The ship starts each row at the x from which `dx` is measured.
        player.ship->x = 330;
        shell::setAccelerator(std::get<0>(c.reading), std::get<1>(c.reading), std::get<2>(c.reading));
        frame(c.seconds);
        EXPECT_NEAR(player.ship->x - 330, c.dx, 0.001) << c.name;
        EXPECT_EQ(player.ship->y, 300) << c.name << ": 20 pixels above the bottom of a field 320 high";
        EXPECT_EQ(str(player.ship->image), c.image) << c.name;
        EXPECT_EQ(player.shield->x, player.ship->x) << c.name;
        EXPECT_TRUE(std::isfinite(player.ship->x)) << c.name;
    }
}

TEST_F(Shooter, TheShipFliesInsideAFieldShorterThan440) {
    // y 420 where the field has room for it, else 20 above the field's bottom; a resized field
    // moves it on the next frame, and its shots start inside the field and fly.
    const struct {
        // The row is the smaller of 420 and height - 20, but not below 0: 320 gives 300, 440 gives
        // 420, and 10 would give -10 and so ends at 0.
        int height;
        float row;
    } cases[] = {{320, 300}, {440, 420}, {600, 420}, {10, 0}};
    // The reference is taken once and used across the startGame calls below, so the player record
    // has to stay at its address when a new game begins.
    GuiSpritePlayer& player = control->playerRecord();
    for (const auto& c : cases) {
        control->resize({0, 0}, {480, c.height});
        control->startGame();
        // startGame does not look at the height; the frame that follows fits the ship to the
        // field.
        EXPECT_EQ(player.ship->y, 420) << "placed on the first frame";
        frame();
        EXPECT_EQ(player.ship->y, c.row) << c.height;
        EXPECT_EQ(player.shield->y, c.row) << c.height;
    }
    control->resize({0, 0}, {480, 320});
    control->startGame();
    frame(0.1);
    const std::vector<GuiSpriteBullet*> shots = spritesOf<GuiSpriteBullet>();
    ASSERT_EQ(shots.size(), 1u);
    // The shot starts half the 32-pixel ship above its centre, measured from the corrected row
    // 300. From y 420 it would begin outside the field and be dropped on its first step.
    EXPECT_EQ(shots[0]->y, 300 - 16);
    // Only 0.1 s after the first shot, so no second one is due; the single bullet counted is the
    // first, now 25 pixels higher.
    frame(0.1);
    EXPECT_EQ(spritesOf<GuiSpriteBullet>().size(), 1u) << "the shot flies on inside the field";
}

TEST_F(Shooter, TheShipStaysTwentyPixelsFromEitherSide) {
    GuiSprite* ship = control->playerRecord().ship;
    shell::setAccelerator(0, 0.5f, -0.8f);
    // Twenty frames of about 40 pixels would carry the ship some 800 pixels, far more than the 310
    // from x 330 to the margin, so the limit has to hold it.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(ship->x, 20);
    shell::setAccelerator(0, -0.5f, -0.8f);
    for (int i = 0; i < 20; ++i) frame();
    // 480 - 20, the same margin as on the left.
    EXPECT_EQ(ship->x, 460);
    shell::setAccelerator(0, 0, -1);
    frame();
    EXPECT_EQ(str(ship->image), "starvex_ship0.png");
}

TEST_F(TallShooter, TheShipFiresOnTheFirstFrameThenEveryPointFourSeconds) {
    frame(0.1);
    std::vector<GuiSpriteBullet*> shots = spritesOf<GuiSpriteBullet>();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FALSE(shots[0]->hostile);
    EXPECT_EQ(str(shots[0]->image), "starvex_shot0.png");
    EXPECT_EQ(shots[0]->x, 330);
    // The new shot has not moved yet in the frame that fired it.
    EXPECT_EQ(shots[0]->y, 420 - 16) << "from the ship's top: half its 32-pixel picture";
    EXPECT_EQ(lines("sound zone_laser"), std::vector<std::string>{"sound zone_laser.wav 0 0.15"});
    for (int i = 0; i < 3; ++i) frame(0.1);
    EXPECT_EQ(spritesOf<GuiSpriteBullet>().size(), 1u) << "not before 0.4 s";
    // Three frames of 0.1 s at 250 pixels per second take it from 404 to 329.
    EXPECT_NEAR(shots[0]->y, 404 - 3 * 25, 0.01) << "250 pixels per second upwards";
    // This brings the time since the first shot to 0.45 s, clearly past the limit, so rounding at
    // exactly 0.4 s cannot decide the result.
    frame(0.15);
    EXPECT_EQ(spritesOf<GuiSpriteBullet>().size(), 2u);
    EXPECT_EQ(lines("sound zone_laser").size(), 2u);
}

TEST_F(Shooter, TheHealthBarShowsATenthOfFourHundredPerBar) {
    // A bar counts as full for each whole 40 hit points, limited to 0 to 10: 399 / 40 gives 9, 359
    // gives 8 and 39 gives 0. Negative values and values above 400 must not run past either end of
    // the ten bars.
    const std::pair<int32_t, int> cases[] = {{400, 10}, {399, 9}, {360, 9}, {359, 8},    {40, 1},
                                             {39, 0},   {0, 0},   {-80, 0}, {100000, 10}};
    GuiSpritePlayer& player = control->playerRecord();
    for (const auto& [hitPoints, full] : cases) {
        player.ship->hitPoints = hitPoints;
        player.updateHealthBar();
        int shown = 0;
        for (int32_t i = 0; i < 10; ++i) {
            // The bar's pictures stay in slots 10 to 19; only their images change with the hit
            // points.
            const GuiSprite* bar = control->slot(10 + i);
            EXPECT_EQ(bar->x, 16 * i + 16);
            EXPECT_EQ(bar->y, 16);
            shown += str(bar->image) == "starvex_hp0.png";
            EXPECT_EQ(str(bar->image), i < full ? "starvex_hp0.png" : "starvex_hp1.png") << hitPoints;
        }
        EXPECT_EQ(shown, full) << hitPoints;
    }
}

// --- hits ---------------------------------------------------------------------------------

TEST_F(Shooter, APlayerBulletStrikesTheLowestHostileSlotWithin25OnBothAxes) {
    struct Case {
        const char* name;
        float dx, dy;
        bool hit;
    };
    // The limit of 25 counts as a hit and is checked on each axis by itself, so (25, 25) strikes
    // although it lies about 35 away in a straight line.
    const Case cases[] = {
        {"25 on both axes", 25, 25, true},  {"-25 on both axes", -25, -25, true},
        {"25.01 across", 25.01f, 0, false}, {"25.01 along", 0, -25.01f, false},
        {"on the spot", 0, 0, true},
    };
    for (const Case& c : cases) {
        control->startGame();
        trace().clear();
        GuiSpriteBullet* shot = static_cast<GuiSpriteBullet*>(control->createBullet({100, 100}, false));
        // New sprites take the lowest free slot: with 8 and 9 free after startGame, the shot gets
        // 8, `first` gets 9 and `second` 20. Both enemies stand on the same spot, so only the slot
        // order decides which is struck.
        GuiSpriteEnemy* first = control->createEnemy();
        GuiSpriteEnemy* second = control->createEnemy();
        for (GuiSpriteEnemy* e : {first, second}) {
            e->x = 100 + c.dx;
            e->y = 100 + c.dy;
        }
        // move returns false when the bullet is finished. Calling it directly, with the clock
        // standing still, tests the position as set and leaves the other sprites alone.
        EXPECT_EQ(shot->move(), !c.hit) << c.name;
        // A player's shot takes 100 of an ordinary enemy's 200 hit points.
        EXPECT_EQ(first->hitPoints, c.hit ? 100 : 200) << c.name;
        EXPECT_EQ(second->hitPoints, 200) << c.name << ": one sprite per shot";
        EXPECT_EQ(lines("sound zone_bulletfx").size(), c.hit ? 1u : 0u) << c.name;
        EXPECT_EQ(spritesOf<GuiSpriteExplosion>().size(), c.hit ? 1u : 0u) << c.name;
    }
}

TEST_F(Shooter, APlayerShotStrikesEnemyBulletsWhichExplodeOnTheirNextStep) {
    auto* shot = static_cast<GuiSpriteBullet*>(control->createBullet({200, 100}, false));
    auto* enemyShot = static_cast<GuiSpriteBullet*>(control->createBullet({210, 110}, true));
    EXPECT_FALSE(shot->move());
    // The enemy bullet had 50 hit points and lost 100. The strike itself does not remove it; its
    // own next move does.
    EXPECT_EQ(enemyShot->hitPoints, -50);
    EXPECT_FALSE(enemyShot->move());
    // One explosion comes from the strike and one from the enemy bullet's own end.
    EXPECT_EQ(spritesOf<GuiSpriteExplosion>().size(), 2u);
}

TEST_F(Shooter, ABulletLeavesAtTheFarEdgesOrWithoutANumberAndStaysAtZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Point2F at;
        bool stays;
    };
    // A position is inside when 0 <= x < 480 and 0 <= y < 320. NaN fails every ordered comparison,
    // so it has to count as outside, or such a bullet would stay for good.
    const Case cases[] = {
        {"x 0", {0, 100}, true},
        {"y 0", {100, 0}, true},
        {"x W", {480, 100}, false},
        {"y H", {100, 320}, false},
        {"just inside", {479.9f, 319.9f}, true},
        {"x negative", {-0.01f, 100}, false},
        {"x NaN", {nan, 100}, false},
        {"y NaN", {100, nan}, false},
    };
    for (const Case& c : cases)
        for (bool enemy : {false, true}) {
            // Built directly and put in no slot, so the test owns the bullet and deletes it. No
            // time passes, so move judges exactly the position set here.
            auto* bullet = new GuiSpriteBullet(control, enemy);
            bullet->x = c.at.x;
            bullet->y = c.at.y;
            EXPECT_EQ(bullet->move(), c.stays) << c.name << (enemy ? " (enemy)" : "");
            delete bullet;
        }
    EXPECT_EQ(control->enemyBulletCount, 0) << "enemy bullets count themselves out";
}

TEST_F(TallShooter, EnemyBulletsFly150PixelsPerSecondAtTheShip) {
    struct Case {
        const char* name;
        Point2F from;
        float vx, vy;
    };
    // The speed is split along the line to the ship: from (30, 20) to (330, 420) is 300 across and
    // 400 down, 500 in all, so 150 × 300 / 500 = 90 and 150 × 400 / 500 = 120. From the ship's own
    // centre the length is 0 and cannot be divided by, hence the fixed direction.
    const Case cases[] = {
        {"straight above", {330, 220}, 0, 150},
        {"up left", {30, 20}, 90, 120},
        {"from the ship's centre (no direction): straight down", {330, 420}, 0, 150},
    };
    for (const Case& c : cases) {
        auto* bullet = static_cast<GuiSpriteBullet*>(control->createBullet(c.from, true));
        // createBullet gives null when the list is full, so the pointer is checked before its
        // fields are read.
        ASSERT_NE(bullet, nullptr);
        EXPECT_NEAR(bullet->velocityX, c.vx, 1e-3) << c.name;
        EXPECT_NEAR(bullet->velocityY, c.vy, 1e-3) << c.name;
        EXPECT_EQ(bullet->damage, 40);
        EXPECT_EQ(str(bullet->image), "starvex_shot0_enemy.png");
    }
    EXPECT_EQ(control->enemyBulletCount, 3);
}

TEST_F(TallShooter, TheShieldTakesWholeHitsUntilItIsGone) {
    GuiSpritePlayer& player = control->playerRecord();
    player.shield->hitPoints = 10;
    // The shield has 10 hit points against damage of 40; the remaining 30 are dropped and do not
    // pass to the ship.
    EXPECT_TRUE(control->hitPlayers({340, 430}, 40, 20));
    EXPECT_EQ(player.shield->hitPoints, 0);
    EXPECT_EQ(player.ship->hitPoints, 400);
    EXPECT_EQ(control->slot(7), nullptr) << "the used-up shield is no longer shown";
    // The ship still holds slot 6, so the freed 7 is the lowest one open.
    GuiSprite* next = control->createExplosion({1, 1}, 0);
    EXPECT_EQ(next, control->slot(7)) << "and its slot is the first free one";

    // x 351 is 21 from the ship's 330, past the reach of 20; the next call is exactly 20 off on
    // both axes and still hits.
    EXPECT_FALSE(control->hitPlayers({351, 420}, 40, 20)) << "20.x away";
    EXPECT_TRUE(control->hitPlayers({350, 400}, 40, 20));
    EXPECT_EQ(player.ship->hitPoints, 360);
    // 360 hit points fill nine bars, so the tenth, in slot 19, turns to the empty picture.
    EXPECT_EQ(str(control->slot(19)->image), "starvex_hp1.png");
    player.ship->hitPoints = 0;
    EXPECT_FALSE(control->hitPlayers({330, 420}, 40, 20)) << "a lost ship is never hit";
}

TEST_F(TallShooter, ARammingEnemyLosesAHundredPerOverlappingFrame) {
    // An ordinary enemy has 200 hit points: two rams bring it to 0 and the third frame explodes
    // it. The large one has 1500, so fifteen rams and one more frame make 16.
    const std::pair<int32_t, int> cases[] = {{0, 3}, {4, 16}};
    for (const auto& [type, framesToDie] : cases) {
        control->startGame();
        GuiSpritePlayer& player = control->playerRecord();
        // Enough to outlast the longer case, since a ram costs the ship hit points too.
        player.ship->hitPoints = 100000;
        // With no shield left, the rams reach the ship and can be read from its hit points.
        player.shield->hitPoints = 0;
        player.lastShot = 1e9;  // its shots would strike the enemy too
        // A negative chance keeps ordinary enemies from firing, so the ship's loss in the first
        // case comes from ramming alone.
        control->fireChance = -1;
        std::unique_ptr<GuiSpriteWaveEntry> entry = standingEntry({330, 420}, type);
        spawn(*control, *entry);
        trace().clear();
        int frames = 0;
        // The limit of 40 frames ends the loop even if the enemy never dies; the frame count below
        // then fails the test.
        while (control->score == 0 && frames < 40) {
            frame(0);  // no time passes: no wave enemy is due and no large-enemy path runs
            ++frames;
        }
        EXPECT_EQ(frames, framesToDie) << "type " << type;
        // (The large enemy's own shots hit the ship too.)
        if (type == 0) {
            // Two rams at 100 each.
            EXPECT_EQ(player.ship->hitPoints, 100000 - 200);
        }
        // The first argument is the new score and the second the points just added.
        EXPECT_EQ(lines("event"), std::vector<std::string>{"event onUpdateScore(10,10)"}) << "type " << type;
        EXPECT_EQ(lines("sound zone_explosion3"),
                  std::vector<std::string>{"sound zone_explosion3.wav 0 0.25"});
    }
}

// --- enemies ------------------------------------------------------------------------------

TEST_F(Shooter, ThePathAdvancesOneSegmentPerSecondAndOnePathEndPerFrame) {
    frame();
    GuiSpriteEnemy* enemy = spritesOf<GuiSpriteEnemy>().at(0);
    const GuiSpriteWaveEntry& entry = *enemy->entry;
    const TBezierPath* path = entry.path(GuiSpriteWaveEntry::entryPath);
    ASSERT_EQ(path->getSegmentCount(), 2);
    frame(1.5);
    Point2F expected;
    // The path parameter is the time in seconds since the path began: 1.5 is halfway through the
    // second of two segments. Path points are offsets, so the entry's start is added.
    path->getPosition(1.5f, expected);
    EXPECT_NEAR(enemy->x, entry.start.x + expected.x, 1e-3);
    EXPECT_NEAR(enemy->y, entry.start.y + expected.y, 1e-3);
    EXPECT_EQ(enemy->state, GuiSpriteEnemy::State::entering);

    frame(30);  // far past every path: one end only
    EXPECT_EQ(enemy->state, GuiSpriteEnemy::State::homing);
    // The way home is built for each enemy in its own `homingPath`, because it depends on where
    // the enemy comes from; entry and attack paths belong to the wave entry.
    EXPECT_EQ(enemy->path, &enemy->homingPath);
    frame(30);
    EXPECT_EQ(enemy->state, GuiSpriteEnemy::State::formation);
    EXPECT_FALSE(enemy->rotate);
    // Frames count 15-degree steps counter-clockwise from facing right, so 18 is 270 degrees,
    // straight down.
    EXPECT_EQ(enemy->frame, 18);
}

TEST_F(Shooter, EnemiesArriveAtTheirHomeFromBelow) {
    frame();
    GuiSpriteEnemy* enemy = spritesOf<GuiSpriteEnemy>().at(0);
    // The entry path has two segments of a second each; this stops just short of its end, and the
    // next frame crosses it.
    frame(1.999);  // the end of the entry path
    frame(0.001);
    ASSERT_EQ(enemy->state, GuiSpriteEnemy::State::homing);
    // The way home is one segment, so 0.999 s puts the enemy almost on its place. A full second
    // would switch it to formation, which sets the picture to frame 18 and hides the flight
    // direction.
    frame(0.999);
    EXPECT_NEAR(enemy->x, enemy->entry->home.x, 0.1);
    EXPECT_NEAR(enemy->y, enemy->entry->home.y, 0.5);
    EXPECT_EQ(enemy->frame, 6) << "moving up as it arrives";
}

TEST_F(Shooter, StatesFollowTheTableAndNeverMoreThanThreeDive) {
    // Pairs of old and new state as numbers. The pair {0, 0} is allowed but cannot be recorded
    // below, where only a changed state counts.
    const std::set<std::pair<int, int>> allowed = {{1, 4}, {4, 0}, {0, 0}, {0, 2},
                                                   {2, 3}, {2, 4}, {3, 2}, {3, 4}};
    std::set<std::pair<int, int>> seen;
    std::map<GuiSpriteEnemy*, int> last;  // an address may be a new enemy: entering is never a target
    control->playerRecord().ship->hitPoints = 1000000;  // it lives through the rams
    // 1200 frames of 0.05 s make a minute of play.
    for (int f = 0; f < 1200; ++f) {
        frame();
        int divers = 0;
        for (GuiSpriteEnemy* e : spritesOf<GuiSpriteEnemy>()) {
            const int now = static_cast<int>(e->state);
            // Enemies are known here by address only. An enemy not seen before has no earlier
            // state, so its first sight just records one.
            auto before = last.find(e);
            if (before != last.end() && before->second != now && now != 1) {
                seen.insert({before->second, now});
                EXPECT_TRUE(allowed.count({before->second, now})) << before->second << "->" << now;
            }
            last[e] = now;
            divers += e->isDiving();
        }
        ASSERT_LE(divers, 3) << "frame " << f;
        // The control keeps diverCount up to date as states change; comparing it with a fresh
        // count each frame finds an increase or decrease that was missed.
        ASSERT_EQ(divers, control->diverCount) << "frame " << f;
    }
    // Only these four steps must occur within the minute; the other allowed ones may or may not
    // come up.
    for (const auto& step : {std::pair{1, 4}, {4, 0}, {0, 2}, {2, 4}})
        EXPECT_TRUE(seen.count(step)) << step.first << "->" << step.second;
}

TEST_F(Shooter, AnAttackEndingAboveTheBandOrBelowTheBottomGoesHome) {
    frame();
    GuiSpriteEnemy* enemy = spritesOf<GuiSpriteEnemy>().at(0);
    struct Case {
        const char* name;
        float y;
        float baseY;
    };
    // Each y is one pixel past its limit: 79 against the band's 80, and 321 against the field's
    // 320.
    const Case cases[] = {{"above y 80", 79, -1}, {"below the bottom", 321, -20}};
    for (const Case& c : cases) {
        enemy->state = GuiSpriteEnemy::State::attacking;
        enemy->path = enemy->entry->path(GuiSpriteWaveEntry::attackPath);
        // The state is set by hand, so the count has to be raised by hand too; nextPath takes it
        // down again when the dive ends, and the check below expects 0.
        ++control->diverCount;
        enemy->x = 200;
        enemy->y = c.y;
        enemy->base = {200, 0};
        // Segments are cubic and share their end points, so the last point of n segments has index
        // 3n. It is read before nextPath, which moves the enemy on to another path.
        const Point2F end = enemy->path->getPoint(3 * enemy->path->getSegmentCount());
        enemy->nextPath();
        EXPECT_EQ(enemy->state, GuiSpriteEnemy::State::homing) << c.name;
        EXPECT_EQ(control->diverCount, 0) << c.name;
        EXPECT_TRUE(enemy->rotate) << c.name;
        if (c.baseY < 0 && c.y > 320) {
            // An enemy that left through the bottom comes back from 20 pixels above the top,
            // within 100 pixels of its old x of 200.
            EXPECT_EQ(enemy->base.y, -20) << c.name;
            EXPECT_GE(enemy->base.x, 100) << c.name;
            EXPECT_LT(enemy->base.x, 300) << c.name;
        } else {
            // The base was at y 0, so adding the end of the attack path gives that end itself.
            EXPECT_EQ(enemy->base.y, end.y) << c.name;
        }
        const Point2F arrival = enemy->homingPath.getPoint(3);
        // The homing path is relative to the new base, so its last point is the distance left to
        // the home place.
        EXPECT_EQ(arrival.x, enemy->entry->home.x - enemy->base.x) << c.name;
        // Point 1 is the first control point. Its y of -50 lies above the base, as y grows
        // downwards, so the flight home sets out upwards.
        EXPECT_EQ(enemy->homingPath.getPoint(1).y, -50) << c.name;
    }
}

TEST_F(Shooter, SevenEnemyBulletsStopOrdinaryShotsButNotTheLargeEnemys) {
    std::unique_ptr<GuiSpriteWaveEntry> small = standingEntry({100, 50}, 0);
    std::unique_ptr<GuiSpriteWaveEntry> large = standingEntry({300, 50}, 4);
    // A last shot far in the future means no shot is due, so the ship cannot destroy the enemies
    // under test.
    control->playerRecord().lastShot = 1e9;
    // The first frame builds the wave table and spawns the entry with delay 0; that enemy is
    // removed so that only the two below can fire.
    frame(0);
    for (GuiSpriteEnemy* e : spritesOf<GuiSpriteEnemy>()) e->hitPoints = 0;  // the wave's first
    frame(0);
    GuiSpriteEnemy* ordinary = spawn(*control, *small);
    GuiSpriteEnemy* big = spawn(*control, *large);
    // A frame finishes at most one path, so leaving the entry path and then the homing path takes
    // two frames.
    frame(0);
    frame(0);  // both stand in formation now
    ASSERT_EQ(ordinary->state, GuiSpriteEnemy::State::formation);
    control->fireChance = 100;  // every ordinary chance fires
    while (control->enemyBulletCount < 7) control->createBullet({5, 5}, true);
    const int32_t before = control->enemyBulletCount;
    trace().clear();
    // With no time passing the bullets stay where they are and none leaves the field, so the count
    // can only grow by new shots.
    for (int i = 0; i < 40; ++i) frame(0);
    EXPECT_GT(control->enemyBulletCount, before) << "the large enemy fired on";
    // Each added bullet must have its own sound, which ties the growth to shots fired by an enemy.
    EXPECT_EQ(lines("sound skills_alienshoot2").size(),
              static_cast<size_t>(control->enemyBulletCount - before));
    EXPECT_TRUE(spritesOf<GuiSpriteEffect>().empty()) << "the large enemy's extra shots have no flash";
    (void)big;
}

TEST_F(Shooter, TheRotationFrameIsTheFifteenDegreeSectorOfTheFlight) {
    struct Case {
        const char* name;
        double degrees;  // counter-clockwise on the screen from facing right
        int frame;
    };
    // The frame is the angle divided by 15, rounded, modulo 24. 7.4 / 15 = 0.49 gives 0 and 7.6 /
    // 15 = 0.51 gives 1; 352.6 / 15 = 23.51 rounds to 24, which wraps to 0.
    const Case cases[] = {{"right", 0, 0},         {"up", 90, 6},
                          {"left", 180, 12},       {"straight down", 270, 18},
                          {"down right", 315, 21}, {"7.4 degrees", 7.4, 0},
                          {"7.6 degrees", 7.6, 1}, {"352.6 degrees", 352.6, 0}};
    for (const Case& c : cases) {
        const double a = c.degrees * std::numbers::pi / 180;
        std::unique_ptr<GuiSpriteWaveEntry> entry = standingEntry({200, 100});
        // The path is put in place before the enemy is given its entry.
        entry->paths[0] = std::make_unique<TBezierPath>(64);
        entry->paths[0]->appendPoint({0, 0});
        // The sine is negated because y grows downwards on the screen while the angles count
        // counter-clockwise.
        entry->paths[0]->appendPoint(
            {static_cast<float>(100 * std::cos(a)), static_cast<float>(-100 * std::sin(a))});
        GuiSpriteEnemy* enemy = spawn(*control, *entry);
        // Some time has to pass, or the enemy would have no movement from which to take a
        // direction.
        frameTime += 0.5;
        ASSERT_TRUE(enemy->move());
        EXPECT_EQ(enemy->frame, c.frame) << c.name;
        EXPECT_EQ(str(enemy->image), "starvex_alien0_" + std::to_string(c.frame) + ".png") << c.name;
        // The enemy is taken out of the list before the end of this pass destroys the entry it
        // points to.
        for (int32_t i = 0; i < control->slotCount(); ++i)
            if (control->slot(i) == enemy) control->takeSlot(i);
    }
}

class LatePaths : public ShooterFixture {
public:
    // This one file is kept out of the index, so the entries that use it ask the server for it.
    LatePaths() : ShooterFixture(480, 320, {"ec12a.path"}) {}
};

TEST_F(LatePaths, APathNotYetArrivedEndsAtOnceAndIsFlownOnceReloadedInPlace) {
    frame();
    ASSERT_FALSE(lines("request").empty());
    for (const std::string& line : lines("request")) EXPECT_EQ(line, "request ec12a.path");
    GuiSpriteWaveEntry& entry = *control->wave(0)[0];
    TBezierPath* path = entry.path(GuiSpriteWaveEntry::entryPath);
    ASSERT_NE(path, nullptr);
    // -1 marks a path without any points; the object already exists, so entries and enemies can
    // hold its address while the file is under way.
    EXPECT_EQ(path->getSegmentCount(), -1);
    GuiSpriteEnemy* early = spritesOf<GuiSpriteEnemy>().at(0);
    EXPECT_EQ(early->state, GuiSpriteEnemy::State::homing) << "the empty entry path ended at once";

    frame(0.25);
    arrive("ec12a.path", true);
    EXPECT_EQ(entry.path(GuiSpriteWaveEntry::entryPath), path) << "reloaded into the same object";
    EXPECT_EQ(path->getSegmentCount(), 2);
    EXPECT_EQ(path->getPoint(0).x, 0);
    // The file's offsets are scaled by 0.666 on loading. Index 6 is the end of the second cubic
    // segment.
    EXPECT_NEAR(path->getPoint(6).x, -240 * 0.666f, 1e-3);
    EXPECT_NEAR(path->getPoint(6).y, -60 * 0.666f, 1e-3);

    frame(0.1);  // 0.35 s: the second entry of the group, on the same path, now flies it
    GuiSpriteEnemy* late = spritesOf<GuiSpriteEnemy>().at(1);
    // The enemy must fly the object its entry holds, so that a later reload reaches it through the
    // same address.
    TBezierPath* latePath = late->entry->path(GuiSpriteWaveEntry::entryPath);
    EXPECT_EQ(late->path, latePath);
    EXPECT_EQ(latePath->getSegmentCount(), 2);
    frame(0.5);
    Point2F expected;
    latePath->getPosition(0.5f, expected);
    EXPECT_NEAR(late->x, late->entry->start.x + expected.x, 1e-3);
    EXPECT_NEAR(late->y, late->entry->start.y + expected.y, 1e-3);

    // Arriving again while the enemy flies it: the same curve, in the same place.
    const float x = late->x;
    // True means that the wave table uses a path of this name; a name it does not use gives false,
    // as at the end of this test.
    EXPECT_TRUE(control->onFileDownloaded(TString("ec12a.path")));
    EXPECT_EQ(late->entry->path(GuiSpriteWaveEntry::entryPath), latePath);
    // The points are read afresh from the file before scaling. Scaling the loaded ones again would
    // give -240 × 0.666 × 0.666, about -106.5 instead of -159.8.
    EXPECT_NEAR(latePath->getPoint(6).x, -240 * 0.666f, 1e-3) << "not scaled twice";
    // Without time passing, the same x shows that the reload neither restarts nor shifts a flight
    // in progress.
    frame(0);
    EXPECT_NEAR(late->x, x, 1e-3);
    EXPECT_FALSE(control->onFileDownloaded(TString("other.path")));
}

// --- score and the lost game --------------------------------------------------------------

TEST_F(Shooter, EveryDestroyedEnemyAddsTenAndStartGameRaisesNothing) {
    frame(0);
    // By 0.7 s the first three entries of the wave are due.
    frame(0.7);
    const std::vector<GuiSpriteEnemy*> enemies = spritesOf<GuiSpriteEnemy>();
    ASSERT_EQ(enemies.size(), 3u);
    enemies[0]->hitPoints = 0;
    // Hit points below zero count as destroyed just like exactly zero, and the amount below does
    // not change the ten points.
    enemies[2]->hitPoints = -5;
    trace().clear();
    frame(0);
    EXPECT_EQ(lines("event"),
              (std::vector<std::string>{"event onUpdateScore(10,10)", "event onUpdateScore(20,10)"}));
    EXPECT_EQ(control->score, 20);
    EXPECT_EQ(spritesOf<GuiSpriteExplosion>().size(), 2u);
    // Size 1 is the large explosion, used for enemies; bullets end in the small one.
    EXPECT_EQ(spritesOf<GuiSpriteExplosion>()[0]->size, 1);
    trace().clear();
    control->startGame();
    EXPECT_EQ(control->score, 0);
    EXPECT_TRUE(lines("event").empty());
}

TEST_F(Shooter, TheLostGameRaisesOnPlayerDiesOnceAndExplodesEveryFrame) {
    frame();
    GuiSpritePlayer& player = control->playerRecord();
    player.ship->hitPoints = 0;
    trace().clear();
    frame();
    EXPECT_EQ(lines("event"), std::vector<std::string>{"event onPlayerDies()"});
    // This sound has no position or volume after its name: it is played unpanned, unlike the
    // explosion of an enemy.
    EXPECT_EQ(lines("sound zone_explosion3"), std::vector<std::string>{"sound zone_explosion3.wav"});
    EXPECT_TRUE(player.dead);
    EXPECT_NE(control->slot(6), player.ship) << "the ship is no longer shown (an explosion took its slot)";
    int large = 0;
    // Each frame of a lost game adds three large explosions, and this was the first such frame.
    for (GuiSpriteExplosion* e : spritesOf<GuiSpriteExplosion>()) large += e->size == 1;
    EXPECT_EQ(large, 3);
    int pictures = 0;
    for (int32_t i = 0; i < control->slotCount(); ++i)
        if (control->slot(i) && str(control->slot(i)->image) == "starvex_gameover.png") {
            ++pictures;
            // The picture is centred in the 480 × 320 field.
            EXPECT_EQ(control->slot(i)->x, 240);
            EXPECT_EQ(control->slot(i)->y, 160);
        }
    EXPECT_EQ(pictures, 1);

    // Enemies neither fire nor ram now: one sits on the ship's place with every shot chosen.
    control->fireChance = 100;
    std::unique_ptr<GuiSpriteWaveEntry> entry = standingEntry({330, 420});
    GuiSpriteEnemy* rammer = spawn(*control, *entry);
    const int32_t bullets = control->enemyBulletCount;
    for (int i = 0; i < 5; ++i) frame();
    // The trace is not cleared since the loss, so the one line is the first frame's event and the
    // five further frames added none.
    EXPECT_EQ(lines("event").size(), 1u) << "once per game";
    EXPECT_EQ(control->enemyBulletCount, bullets);
    EXPECT_EQ(rammer->hitPoints, 200);

    // A new game clears the lost state, so the event can be raised again; -1 shows that hit points
    // below zero lose the game as well.
    control->startGame();
    control->playerRecord().ship->hitPoints = -1;
    trace().clear();
    frame();
    EXPECT_EQ(lines("event"), std::vector<std::string>{"event onPlayerDies()"})
        << "once more in the new game";
}

TEST_F(Shooter, TheGameOverPictureSitsAboveSixtyFreeSlots) {
    // Free slots after the ship went: 6, 8, 9 and those the test opens by growing the list.
    struct Case {
        const char* name;
        int32_t grow;  // getSprite of this slot first (-1: none)
        int32_t slot;
    };
    // With c slots of which e are free, the picture goes to c + 60 - e: free slots count first,
    // then new ones at the end. For 20 and 3 that is 77. Growing to 30 fills only slot 29, so 20
    // to 28 are free as well: e is 12 and the slot 78. With 82 free no growth is needed: after 6,
    // 8 and 9 the 61st free slot is 20 + 57 = 77.
    const Case cases[] = {
        {"a fresh game: c 20, e 3", -1, 20 + 60 - 3},
        {"c 30, e 12", 29, 30 + 60 - 12},
        {"c 100, e 82: the 61st free slot", 99, 77},
    };
    for (const Case& c : cases) {
        control->startGame();
        if (c.grow >= 0) control->getSprite(c.grow);
        // Called directly rather than through a frame, so no explosions take free slots before the
        // picture is placed.
        control->playerRecord().die();
        ASSERT_NE(control->slot(c.slot), nullptr) << c.name;
        EXPECT_EQ(str(control->slot(c.slot)->image), "starvex_gameover.png") << c.name;
    }
}

TEST_F(Shooter, ExplosionsShowTheirFramesOncePerFrame) {
    for (int32_t size : {0, 1}) {
        // On the stack and in no slot; the loop below calls move itself until it returns false.
        GuiSpriteExplosion explosion(control, size);
        EXPECT_TRUE(explosion.image.isEmpty());
        std::vector<std::string> shown;
        while (explosion.move()) shown.push_back(str(explosion.image));
        // The two sizes differ in length: the large one ends after frame 12, the small one after
        // 13.
        ASSERT_EQ(shown.size(), size == 0 ? 14u : 13u);
        EXPECT_EQ(shown.front(), "starvex_explosion" + std::to_string(size) + "_0.png");
        EXPECT_EQ(shown.back(), "starvex_explosion" + std::to_string(size) + "_" +
                                    std::to_string(shown.size() - 1) + ".png");
    }
    GuiSpriteEffect effect(control, 0.25f);
    // 0.2 s of the effect's 0.25 s; the next step uses up the rest. Unlike explosions, effects end
    // by the clock and not by a number of frames.
    frameTime += 0.2;
    EXPECT_TRUE(effect.move());
    frameTime += 0.05;
    EXPECT_FALSE(effect.move());
}

TEST_F(Shooter, StartGameKeepsTheWaveTableAndStartsAgainAtTheFirstWave) {
    frame();
    frameTime += 20;
    frame();
    for (GuiSpriteEnemy* enemy : spritesOf<GuiSpriteEnemy>()) enemy->hitPoints = 0;
    frame();
    // The frame before explodes the enemies; the next wave begins only in this one.
    frame();
    ASSERT_EQ(control->waveIndex, 1);
    const GuiSpriteWaveEntry* first = control->wave(0)[0].get();
    trace().clear();
    control->startGame();
    EXPECT_EQ(control->waveIndex, 0);
    EXPECT_EQ(control->enemyCount, 0);
    EXPECT_EQ(control->enemyBulletCount, 0);
    frame();
    // The same address shows that the table was kept and not built again, so pointers into it stay
    // valid across startGame.
    EXPECT_EQ(control->wave(0)[0].get(), first);
    EXPECT_TRUE(lines("sound skills").empty()) << "no new table, no wave sound";
    EXPECT_EQ(spritesOf<GuiSpriteEnemy>().at(0)->entry, first);
}

// --- bad extents, slots and handlers ------------------------------------------------------

TEST_F(Shooter, AnEmptyExtentPutsTheLostGamesExplosionsAtZero) {
    // Set directly, so width and height are zero when the explosions' random places are chosen; a
    // range of zero has to give 0.
    control->bounds = {0, 0, 0, 0};
    control->playerRecord().ship->hitPoints = 0;
    frame();
    frame();
    int explosions = 0;
    for (GuiSpriteExplosion* e : spritesOf<GuiSpriteExplosion>())
        if (e->size == 1) {
            ++explosions;
            EXPECT_EQ(e->x, 0);
            EXPECT_EQ(e->y, 0);
        }
    // Three for each of the two frames.
    EXPECT_EQ(explosions, 6);
}

TEST_F(Shooter, TheListNeverPassesTenThousandSlots) {
    // Valid indexes run from 0 to 9999. Anything outside gives null and does not grow the list.
    EXPECT_EQ(control->getSprite(10000), nullptr);
    EXPECT_EQ(control->getSprite(-1), nullptr);
    ASSERT_NE(control->getSprite(9999), nullptr);
    // getSprite fills an empty slot with a sprite, so after this loop no slot is free and the list
    // cannot grow.
    for (int32_t i = 0; i < 10000; ++i) control->getSprite(i);
    EXPECT_EQ(control->slotCount(), 10000);
    EXPECT_EQ(control->createBullet({10, 10}, true), nullptr);
    EXPECT_EQ(control->createExplosion({10, 10}, 0), nullptr);
    EXPECT_EQ(control->createEffect({10, 10}, 1, TString("x.png")), nullptr);
    EXPECT_EQ(control->createEnemy(), nullptr);
    // A sprite that found no slot must not stay counted, or the wave would wait for an enemy that
    // does not exist.
    EXPECT_EQ(control->enemyCount, 0);
    EXPECT_EQ(control->enemyBulletCount, 0);
    // The due entry is not skipped when the list is full; spawnedCount moves on only when its
    // enemy was really created.
    frame();
    EXPECT_EQ(control->spawnedCount, 0) << "the entry waits for a free slot";
    EXPECT_EQ(control->slotCount(), 10000);
    control->playerRecord().ship->hitPoints = 0;
    frame();
    EXPECT_EQ(lines("event"), std::vector<std::string>{"event onPlayerDies()"})
        << "even without room for the picture";
}

TEST_F(Shooter, HandlersMayStartANewGameOrFreeTheControl) {
    frame();
    for (GuiSpriteEnemy* enemy : spritesOf<GuiSpriteEnemy>()) enemy->hitPoints = 0;
    recorder->handler = [this](const std::string& event) {
        // The event is raised while the control is still working through its frame, so startGame
        // replaces the sprites in the middle of it. The frame has to notice this and neither touch
        // old sprites nor add to the new game's counts.
        if (event == "onUpdateScore") control->startGame();
    };
    frame();
    EXPECT_EQ(control->score, 0);
    EXPECT_EQ(control->enemyCount, 0);
    recorder->handler = [this](const std::string& event) {
        // After this the control's own onPreRender is still on the call stack, so it must not use
        // its members once the event returns.
        if (event == "onPlayerDies") delete control;
    };
    control->playerRecord().ship->hitPoints = 0;
    frame();
    // `control` dangles now. The handle is cleared when its object goes, which also keeps the
    // fixture's destructor from deleting the control a second time.
    EXPECT_EQ(game(), nullptr);
}

TEST_F(Shooter, TheScriptClassAndItsCreator) {
    EXPECT_EQ(str(control->getObjectType()), "GuiSpriteCtrl");
    EXPECT_EQ(str(control->classTable->parentName), "GuiControl");
    TObjectCreator* creator = TObjectCreator::find(TString("GuiSpriteCtrl"));
    ASSERT_NE(creator, nullptr);
    // The creator hands over a new control that belongs to the caller, hence the delete below.
    auto* made = dynamic_cast<GuiSpriteCtrl*>(creator->function(TString("made")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->slotCount(), 20) << "already in a game";
    delete made;
    TScriptProperty* start = control->classTable->findProperty(TString("startGame"));
    ASSERT_TRUE(start && start->function);
    frame();
    control->score = 70;
    // Script methods are called with the object as the first argument; startGame takes no others.
    start->function(std::vector<TNativeValue>{TNativeValue::ofObject(control)});
    EXPECT_EQ(control->score, 0);
    EXPECT_NE(control->classTable->findProperty(TString("extent")), nullptr);
}

}  // namespace
}  // namespace shooter_rules_test
