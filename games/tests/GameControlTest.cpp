// The bomb maze's control: the board and its walls, the players' sprites, bombs and explosions,
// monsters and their walk, and what event handlers may do to the control while it walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "display/TParticleEmitter.h"
#include "games/tests/BombMazeSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/LogCapture.h"

namespace game_control_test {
namespace {

using namespace bomb_maze_support;

// A 7 × 7 board: a frame of walls (1) around open cells (2).
const std::vector<std::string> kOpen7 = {"1111111", "1222221", "1222221", "1222221",
                                         "1222221", "1222221", "1111111"};

// Adds nothing to the shared fixture: it gives the suite its name and is the type through which
// the handler table further down reaches the control and the sprite helper.
class BombMazeControl : public BombMazeFixture {};

// Sizes go in and come back through the script members, so clamping to 1..100 is checked as a
// script sees it: 250 reads back as 100, and both 0 and -3 as 1.
TEST_F(BombMazeControl, BoardSidesAreClampedAndAChangeEmptiesTheBoard) {
    struct Row {
        int written;
        int read;
    };
    for (const Row& row : {Row{0, 1}, Row{250, 100}, Row{-3, 1}, Row{13, 13}}) {
        control->setMemberFloat(TString("boardwidth"), row.written);
        EXPECT_EQ(control->getMemberFloat(TString("boardwidth")), row.read) << row.written;
        control->setMemberFloat(TString("boardheight"), row.written);
        EXPECT_EQ(control->getMemberFloat(TString("boardheight")), row.read) << row.written;
    }
    board(kOpen7);
    control->setBoardWidth(7);
    EXPECT_TRUE(control->hasBoard()) << "the current width keeps the board";
    // Height goes from 7 to 8, a real change, so the old cells no longer fit and the board is
    // dropped. Callers have to set both sides before they lay the text.
    control->setBoardHeight(8);
    EXPECT_FALSE(control->hasBoard());
}

TEST_F(BombMazeControl, WallsAreBlockedCodesCellsOutsideAndBombs) {
    EXPECT_TRUE(control->iswall(3, 3, false)) << "before the first board every cell is a wall";
    // The text ends with the cell's code, here 2 for open. Had the tile been stored, the cell
    // would now be free.
    control->setBoardTile(TString("1 1 2"));
    EXPECT_TRUE(control->iswall(1, 1, false)) << "a tile before the first board is ignored";

    struct Row {
        char corner;
        bool wall;
    };
    // A code is the character minus '0', so 'a' is 97 - 48 = 49 and counts as open like 2 and 9.
    // Among these rows only 0, 1 and 3 block.
    for (const Row& row : {Row{'0', true}, Row{'1', true}, Row{'3', true}, Row{'2', false}, Row{'9', false},
                           Row{'a', false}}) {
        control->setBoardWidth(3);
        control->setBoardHeight(2);
        // Two characters fill the first two cells of a 3 × 2 board. The third cell of the top row
        // gets no character, keeps 0 and is therefore a wall.
        control->setBoard(TString((std::string(1, row.corner) + "2").c_str()));
        EXPECT_EQ(control->iswall(0, 0, false), row.wall) << row.corner;
        EXPECT_TRUE(control->iswall(2, 0, false)) << "cells beyond the text hold 0";
        EXPECT_TRUE(control->iswall(-1, 0, false));
        EXPECT_TRUE(control->iswall(0, 2, false));
    }
    control->setBoard(TString("a"));
    EXPECT_EQ(control->boardCode(0, 0), 'a' - '0');

    board({"22222222", "22222222", "22222222", "22222222", "22222222", "22222222"});
    control->setBoardTile(TString("1 1 1"));
    // This board has 8 columns and 6 rows, so 9 lies outside it and the write must be dropped. The
    // next call lacks the code, and cell 2 2 has to stay open.
    control->setBoardTile(TString("9 1 1"));
    control->setBoardTile(TString("2 2"));
    EXPECT_TRUE(control->iswall(1, 1, false));
    EXPECT_FALSE(control->iswall(2, 2, false));
    // Row 5 is the last of the six. The third argument of iswall decides whether bombs count, so
    // the same cell answers false without it and true with it.
    control->placeBomb(3, 5, false);
    EXPECT_FALSE(control->iswall(3, 5, false));
    EXPECT_TRUE(control->iswall(3, 5, true)) << "a bomb's sprite blocks its open cell";
    EXPECT_FALSE(control->iswall(4, 5, true));
    control->removeBomb(3, 5);
    // The bomb is tracked by the name of its sprite, built from column and row. Once that sprite
    // is gone the cell is free again, with no board code to restore.
    EXPECT_EQ(named("Game_BlastoMat_Bomb3_5"), nullptr);
    EXPECT_FALSE(control->iswall(3, 5, true));
}

TEST_F(BombMazeControl, PlayerCountAndTheLocalPlayer) {
    // The count is capped at 100, and the assertion must stop the test on failure because the loop
    // below dereferences all hundred players.
    control->setPlayerCount(150);
    ASSERT_EQ(control->playerCount(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(control->playerAt(i)->playerindex, i);
    // This pointer is read again after the count drops to 0, so resizing must change the script
    // array in place and not replace it.
    TKelnoVar* players = control->findVar(TString("players"));
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players->getArraySize(), 100);

    control->setMemberString(TString("player"), TString());
    control->setLocalPlayer(control->playerAt(3));
    EXPECT_EQ(control->localPlayer(), control->playerAt(3));
    // A player made outside the control is not in its array. Passing it leaves the earlier choice
    // alone, whereas null, tried next, clears the choice.
    TBlastomatPlayer stranger;
    control->setLocalPlayer(&stranger);
    EXPECT_EQ(control->localPlayer(), control->playerAt(3)) << "an object not in players is ignored";
    control->setLocalPlayer(nullptr);
    EXPECT_EQ(control->localPlayer(), nullptr);

    control->setLocalPlayer(control->playerAt(3));
    // Player 3 is the local one when the array is emptied. The control has to forget it as well,
    // or it would keep pointing at a player it no longer has.
    control->setPlayerCount(0);
    EXPECT_EQ(control->playerCount(), 0);
    EXPECT_EQ(control->localPlayer(), nullptr);
    EXPECT_EQ(players->getArraySize(), 0);
}

// One player is refreshed row after row on the same named sprite, so each row also checks that
// nothing from the row before is left behind.
TEST_F(BombMazeControl, ARefreshShowsThePlayersStateOnItsSprite) {
    control->setPlayerCount(2);
    TBlastomatPlayer* p = control->playerAt(0);
    p->x = 2;
    p->y = 3;
    struct Row {
        const char* name;
        int sprite;
        bool kicking, dead, kamikaze;
        int sickness;
        const char* ani;
        const char* effect;
    };
    // Row order matters, because each refresh of a dead player swaps between dead1 and dead2. The
    // first dead row also kicks, which shows that death wins over kicking. Kamikaze likewise wins
    // over sickness, where -1 means none and 0 is already a sickness.
    const Row rows[] = {
        {"walking frame 0", 0, false, false, false, -1, "blastomat_walk1", ""},
        {"walking frame 1", 1, false, false, false, -1, "blastomat_walk2", ""},
        {"kicking", 1, true, false, false, -1, "blastomat_kick", ""},
        {"sick", 0, false, false, false, 0, "blastomat_walk1", "blastomat_effect_sickness.kani"},
        {"kamikaze and sick", 0, false, false, true, 3, "blastomat_walk1", "blastomat_effect_kamikaze.kani"},
        {"dead", 0, true, true, false, -1, "blastomat_dead1", ""},
        {"dead again", 0, false, true, false, -1, "blastomat_dead2", ""},
        {"dead a third time", 0, false, true, false, -1, "blastomat_dead1", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        p->sprite = row.sprite;
        p->kicking = row.kicking;
        p->dead = row.dead;
        p->kamikaze = row.kamikaze;
        p->sickness = row.sickness;
        control->updatePlayer(p);
        GuiShowImgCtrl* sprite = named("Game_BlastoMat_Player0");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getParent(), control);
        // Cells are 32 by 30 pixels, so cell 2, 3 starts at 64, 90. The sprite sits 35 pixels left
        // of that and 85 above it, giving 29, 5.
        EXPECT_EQ(sprite->getPosition().x, 29);
        EXPECT_EQ(sprite->getPosition().y, 5);
        EXPECT_EQ(sprite->getExtent().x, 64);
        EXPECT_EQ(sprite->getExtent().y, 100);
        EXPECT_EQ(sprite->offsetx, 16);
        EXPECT_EQ(sprite->offsety, 70);
        EXPECT_EQ(aniOf(sprite), row.ani);
        TKaniObject* actor = sprite->getShowImg()->kani().actor;
        ASSERT_NE(actor, nullptr);
        // Parameter 1 carries the image, which contains the player's index, and parameter 10 the
        // effect. The effect must be written even when empty, or the dead rows would still show
        // the kamikaze one.
        EXPECT_EQ(str(actor->getParamOrAttr(true, 1)), "blastomat_player0.png");
        EXPECT_EQ(str(actor->getParamOrAttr(true, 10)), row.effect);
    }
    // The refreshed sprite is drawn last.
    control->updatePlayer(control->playerAt(1));
    // Refreshing moves a sprite to the end of the child list, so the two players swap places as
    // each is refreshed. The final count of 2 shows that the sprite is moved and not added again.
    EXPECT_EQ(control->childAt(control->childCount() - 1), named("Game_BlastoMat_Player1"));
    control->updatePlayer(p);
    EXPECT_EQ(control->childAt(control->childCount() - 1), named("Game_BlastoMat_Player0"));
    EXPECT_EQ(control->childCount(), 2);
}

TEST_F(BombMazeControl, BombsSitOnTheirCellAndSoundByColumn) {
    control->layBombSound = "lay";
    control->placeBomb(3, 5, false);
    GuiShowImgCtrl* bomb = named("Game_BlastoMat_Bomb3_5");
    ASSERT_NE(bomb, nullptr);
    // Column 3 starts at 96 and row 5 at 150. The bomb is set 19 pixels to the left and 15 up,
    // hence 77, 135.
    EXPECT_EQ(bomb->getPosition().x, 77);
    EXPECT_EQ(bomb->getPosition().y, 135);
    EXPECT_EQ(bomb->getExtent().x, 32);
    EXPECT_EQ(bomb->getExtent().y, 30);
    EXPECT_EQ(aniOf(bomb), "blastomat_bomb");
    // Placing on an occupied cell reuses the sprite found there. The old pointer stays valid and
    // shows the new animation, and the child count remains 1.
    control->placeBomb(3, 5, true);
    EXPECT_EQ(aniOf(bomb), "blastomat_bomb2") << "the same sprite, now big";
    EXPECT_EQ(control->childCount(), 1);

    trace().clear();
    // The columns stand on both sides of the two edges where the sound's first number changes: 1
    // to 2 takes it from -1 to 0, and 10 to 11 from 0 to 1.
    for (int column : {0, 1, 2, 3, 10, 11, 12}) control->placeBomb(column, 0, false);
    EXPECT_EQ(lines("sound"),
              (std::vector<std::string>{"sound lay -1 1", "sound lay -1 1", "sound lay 0 1", "sound lay 0 1",
                                        "sound lay 0 1", "sound lay 1 1", "sound lay 1 1"}));

    testing_support::LogCapture log;
    trace().clear();
    // Sides stop at 100, so column 100 is the first one past any possible board. Each refused bomb
    // writes one log line but makes neither a sprite nor a sound.
    control->placeBomb(100, 0, false);
    control->placeBomb(0, -1, false);
    EXPECT_EQ(log.texts("games").size(), 2u);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(named("Game_BlastoMat_Bomb100_0"), nullptr);
}

TEST_F(BombMazeControl, AnExplosionBurstsTheEffectAndKillsTheMonstersWithinACell) {
    board(kOpen7);
    control->explosionSound = "boom";
    // The control looks this sprite up by name when something explodes. The monster helper is used
    // merely to create it, and it is never spawned as a monster.
    GuiShowImgCtrl* effect = monsterSprite("Game_BlastoMat_ExploEffect");
    TParticleEmitter* emitter = effect->getShowImg()->getEmitter();
    ASSERT_NE(emitter, nullptr);
    GuiShowImgCtrl* near = monsterSprite("near");
    GuiShowImgCtrl* far = monsterSprite("far");
    control->spawnMonster(near);
    control->spawnMonster(far);
    ASSERT_EQ(control->getMonsterCount(), 2);
    // Place them by hand: the first half a cell off the explosion, the second a whole cell off.
    const float nearX = control->monsterX(0), nearY = control->monsterY(0);
    trace().clear();
    control->addExplosion(static_cast<int32_t>(nearX), static_cast<int32_t>(nearY), -1);
    // The emitter is moved to the burst cell in pixels, 32 per column and 30 per row, less 30 on
    // both axes. A burst at column 3 gives 96 - 30 = 66.
    EXPECT_EQ(emitter->emissionOffset.x, 32 * nearX - 30);
    EXPECT_EQ(emitter->emissionOffset.y, 30 * nearY - 30);
    EXPECT_TRUE(lines("sound").empty()) << "kind -1 is silent";
    // The event carries the monster's x, its y and then its sprite, in that order, which is what a
    // script's handler has to match.
    EXPECT_EQ(lines("event"), (std::vector<std::string>{"event onMonsterKilled(" + number(nearX) + "," +
                                                        number(nearY) + ",near)"}));
    EXPECT_EQ(control->getMonsterCount(), 1);
    // A kill removes the monster from the control's list but neither frees nor detaches the
    // sprite, so whoever handles the event has to dispose of it.
    EXPECT_EQ(near->getParent(), control) << "the killed monster's sprite is the script's";

    struct Row {
        int kind;
        bool sound;
    };
    for (const Row& row : {Row{4, true}, Row{11, true}, Row{0, false}, Row{5, false}}) {
        trace().clear();
        control->addExplosion(0, 0, row.kind);
        EXPECT_EQ(lines("sound").size(), row.sound ? 1u : 0u) << row.kind;
    }
}

TEST_F(BombMazeControl, SpawningKeepsToFreeInnerCellsOrStandsAtTheOrigin) {
    GuiShowImgCtrl* sprite = monsterSprite("m");
    // No board: every cell is a wall, so every try fails.
    control->spawnMonster(sprite);
    // A spawn that finds no cell still adds its monster, at 0, 0. Callers can't read a raised
    // count as proof that a free cell was found.
    EXPECT_EQ(control->getMonsterCount(), 1);
    EXPECT_EQ(control->monsterX(0), 0);
    EXPECT_EQ(control->monsterY(0), 0);

    // A board narrower than three cells has no inner cell to draw: nothing is drawn at all.
    control->setBoardWidth(2);
    control->setBoardHeight(5);
    control->setBoard(TString("2222222222"));
    // Inner columns run from 1 to width - 2, an empty range at width 2. An unchanged seed proves
    // that the control gives up before drawing, rather than drawing and rejecting.
    const uint32_t seed = randomSeed;
    control->spawnMonster(monsterSprite("narrow"));
    EXPECT_EQ(randomSeed, seed);
    EXPECT_EQ(control->monsterX(1), 0);

    board(kOpen7);
    control->setPlayerCount(1);
    control->setLocalPlayer(control->playerAt(0));
    control->playerAt(0)->x = 1;
    control->playerAt(0)->y = 1;
    for (int i = 0; i < 20; ++i) control->spawnMonster(monsterSprite(("m" + std::to_string(i)).c_str()));
    // Monsters 0 and 1 are the two placed at the origin above, so the check starts with the first
    // one spawned on the open board.
    for (int i = 2; i < control->getMonsterCount(); ++i) {
        const float x = control->monsterX(i), y = control->monsterY(i);
        // A spawn may use up its tries without finding a cell and fall back to the origin. Such a
        // monster says nothing about the distance rule.
        if (x == 0 && y == 0) continue;
        EXPECT_FALSE(control->iswall(static_cast<int>(x), static_cast<int>(y), false));
        EXPECT_NE(x, 1);
        EXPECT_NE(y, 1);
        // With the player at 1, 1 and inner cells 1 to 5, one coordinate must be 5 and neither may
        // be 1. That leaves 7 of the 25 cells, such as 5, 2 and 3, 5.
        EXPECT_FALSE(x < 5 && y < 5) << "keeps four cells from the local player";
    }
    // At most 100 monsters.
    while (control->getMonsterCount() < GuiBlastomatCtrl::kMaxMonsters) control->spawnMonster(sprite);
    control->spawnMonster(sprite);
    EXPECT_EQ(control->getMonsterCount(), GuiBlastomatCtrl::kMaxMonsters);
    control->spawnMonster(nullptr);
}

// The seed whose next draws (as the control draws: the generator's high bits) satisfy test.
uint32_t seedWhere(const std::function<bool(int first, int second)>& test) {
    // Repeats the control's generator, so the constants and the shift must match it. Seed 1 gives
    // a state of 134775814, whose bits 16 to 30 are 2056, and 2056 % 4 picks direction 0. Seed 0
    // is skipped because 0 is the answer when nothing fits.
    for (uint32_t seed = 1; seed < 100000; ++seed) {
        uint32_t s = seed * 134775813u + 1u;
        const int first = static_cast<int>((s >> 16) & 0x7FFF);
        s = s * 134775813u + 1u;
        const int second = static_cast<int>((s >> 16) & 0x7FFF);
        if (test(first, second)) return seed;
    }
    return 0;
}

TEST_F(BombMazeControl, MonstersStepASixteenthOfACellAndReverseAtWallsAtMostEveryQuarterSecond) {
    board({"1111111", "1222221", "1111111"});
    GuiShowImgCtrl* sprite = nullptr;
    // Tries seeds until the monster lands on column 2. Starting a game empties the monster list,
    // so the new one is number 0 each time, and the seed is set last so that only the spawn uses
    // it.
    for (uint32_t spawnSeed = 0; spawnSeed < 1000; ++spawnSeed) {
        control->startGame();
        sprite = monsterSprite("m");
        randomSeed = spawnSeed;
        control->spawnMonster(sprite);
        if (control->monsterX(0) == 2) break;
    }
    ASSERT_EQ(control->monsterX(0), 2);
    ASSERT_EQ(control->monsterY(0), 1);
    // Direction is not kept by the monster but read from its sprite's animation, so setting it
    // here steers the walk.
    sprite->getShowImg()->setKaniDir(TBlastomatPlayer::kRight);
    // The first frame stands on a cell: a draw that keeps the direction.
    randomSeed = seedWhere([](int a, int) { return a % 4 == TBlastomatPlayer::kRight; });
    // Off the cell, no random turn is drawn.
    const float startX = control->monsterX(0);
    control->moveMonsters();
    const uint32_t seed = randomSeed;
    EXPECT_FLOAT_EQ(control->monsterX(0), startX + 0.0625f);
    control->moveMonsters();
    EXPECT_EQ(randomSeed, seed) << "off a cell nothing is drawn";
    EXPECT_FLOAT_EQ(control->monsterX(0), startX + 0.125f);

    // Walk into the east wall: the monster reverses once, then waits out the quarter second.
    for (int frame = 0; frame < 200 && sprite->getShowImg()->getKaniDir() == TBlastomatPlayer::kRight;
         ++frame)
        control->moveMonsters();
    EXPECT_EQ(sprite->getShowImg()->getKaniDir(), TBlastomatPlayer::kLeft);
    // Sixteenths are exact in binary, so the monster stops on 5 with no rounding. From 2.125 that
    // takes 46 steps, well within the limit of 200 frames.
    EXPECT_EQ(control->monsterX(0), 5);

    // Blocked both ways (a bomb west of it): one reversal per quarter second of frame time.
    control->placeBomb(4, 1, false);
    sprite->getShowImg()->setKaniDir(TBlastomatPlayer::kLeft);
    int reversals = 0;
    int32_t dir = TBlastomatPlayer::kLeft;
    frameTime = 200.0;
    for (int frame = 0; frame < 20; ++frame) {
        // The clock is moved by hand: 20 frames of 0.05 make one second, which has room for about
        // four waits of 0.25. Three are accepted too, since the added fractions round.
        frameTime += 0.05;
        control->moveMonsters();
        if (sprite->getShowImg()->getKaniDir() != dir) ++reversals;
        dir = sprite->getShowImg()->getKaniDir();
    }
    EXPECT_EQ(control->monsterX(0), 5);
    EXPECT_GE(reversals, 3);
    EXPECT_LE(reversals, 4);
}

TEST_F(BombMazeControl, OnACellAMonsterTurnsBackOnlyWhenTheSecondDrawIsBelowTwentyFive) {
    board(kOpen7);
    struct Row {
        const char* name;
        uint32_t seed;
        int32_t dir;
    };
    const Row rows[] = {
        {"back, second draw 25 or more: keeps its way",
         seedWhere([](int a, int b) { return a % 4 == TBlastomatPlayer::kLeft && b % 100 >= 25; }),
         TBlastomatPlayer::kRight},
        {"back, second draw below 25: turns",
         seedWhere([](int a, int b) { return a % 4 == TBlastomatPlayer::kLeft && b % 100 < 25; }),
         TBlastomatPlayer::kLeft},
        {"aside: turns", seedWhere([](int a, int) { return a % 4 == TBlastomatPlayer::kUp; }),
         TBlastomatPlayer::kUp},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Zero means that no seed met the condition, and the row would then test some other pair
        // of draws.
        ASSERT_NE(row.seed, 0u);
        // A monster on the middle cell, open on every side.
        GuiShowImgCtrl* sprite = nullptr;
        for (uint32_t spawnSeed = 0; spawnSeed < 1000; ++spawnSeed) {
            control->startGame();
            sprite = monsterSprite("m");
            randomSeed = spawnSeed;
            control->spawnMonster(sprite);
            if (control->monsterX(0) == 3 && control->monsterY(0) == 3) break;
        }
        ASSERT_EQ(control->monsterX(0), 3);
        // Facing right makes left the way back and up a side turn. The seed comes after this,
        // because the spawn has used up draws of its own.
        sprite->getShowImg()->setKaniDir(TBlastomatPlayer::kRight);
        randomSeed = row.seed;
        control->moveMonsters();
        EXPECT_EQ(sprite->getShowImg()->getKaniDir(), row.dir);
    }
}

TEST_F(BombMazeControl, AMonsterKillsTheLocalPlayerOnceUntilItsDeadFlagIsCleared) {
    board(kOpen7);
    control->deathSound = "death";
    control->setPlayerCount(2);
    control->setLocalPlayer(control->playerAt(1));
    GuiShowImgCtrl* sprite = monsterSprite("m");
    control->spawnMonster(sprite);
    TBlastomatPlayer* p = control->playerAt(1);
    // Half a cell away still counts as touching, so the player need not share the monster's exact
    // position.
    p->x = control->monsterX(0) + 0.5f;
    p->y = control->monsterY(0);
    trace().clear();
    control->moveMonsters();
    control->moveMonsters();
    // Two frames give one event and one sound because the first kill sets the dead flag, and a
    // dead player is passed over.
    EXPECT_EQ(lines("event"), std::vector<std::string>{"event onPlayerKilled()"});
    EXPECT_EQ(lines("sound").size(), 1u);
    EXPECT_TRUE(p->dead);
    // The kill refreshes the sprite by itself. It still shows dead1 after two frames, while a
    // second refresh would have switched it to dead2.
    EXPECT_EQ(aniOf(named("Game_BlastoMat_Player1")), "blastomat_dead1");

    p->dead = false;
    p->x = control->monsterX(0);
    p->y = control->monsterY(0);
    trace().clear();
    // Refreshing a player also tests it against the monsters, so onPlayerKilled can arrive from
    // inside updatePlayer, with no frame between.
    control->updatePlayer(p);
    EXPECT_EQ(lines("event"), std::vector<std::string>{"event onPlayerKilled()"})
        << "a refresh finds the monster";

    // Another player is never killed by a monster.
    control->setLocalPlayer(nullptr);
    trace().clear();
    // Without a local player nobody is tested, so standing right on the monster changes nothing.
    control->playerAt(0)->x = control->monsterX(0);
    control->playerAt(0)->y = control->monsterY(0);
    control->moveMonsters();
    EXPECT_TRUE(lines("event").empty());
}

TEST_F(BombMazeControl, AMonsterWhoseSpriteWasFreedOrMovedAwayIsDropped) {
    board(kOpen7);
    GuiShowImgCtrl* kept = monsterSprite("kept");
    GuiShowImgCtrl* freed = monsterSprite("freed");
    GuiShowImgCtrl* moved = monsterSprite("moved");
    for (GuiShowImgCtrl* s : {kept, freed, moved}) control->spawnMonster(s);
    control->moveMonsters();
    // Between two frames the script frees one sprite and hangs another elsewhere.
    machineServices().releaseVar(freed);
    // This sprite stays alive but is no longer a child of the control, which is enough to lose its
    // monster. The test now owns it and deletes it at the end.
    control->removeObject(moved);
    control->moveMonsters();
    EXPECT_EQ(control->getMonsterCount(), 1);
    trace().clear();
    control->addExplosion(0, 0, -1);
    EXPECT_TRUE(lines("event").empty()) << "dropped without an event";
    delete moved;
}

// Each row lets one event handler alter the very lists the control is walking, then keeps the game
// going to show that the walk copes.
TEST_F(BombMazeControl, HandlersMayChangeTheGameWhileTheControlWalksItsMonsters) {
    struct Row {
        const char* name;
        const char* event;  // the event whose handler acts
        std::function<void(BombMazeControl&)> act;
    };
    const Row rows[] = {
        {"onPlayerKilled spawns monsters", "onPlayerKilled",
         [](BombMazeControl& t) {
             for (int i = 0; i < 5; ++i)
                 t.control->spawnMonster(t.monsterSprite(("s" + std::to_string(i)).c_str()));
         }},
        {"onPlayerKilled starts a game", "onPlayerKilled",
         [](BombMazeControl& t) { t.control->startGame(); }},
        {"onPlayerKilled frees every sprite", "onPlayerKilled",
         [](BombMazeControl& t) {
             while (t.control->childCount() > 0) machineServices().releaseVar(t.control->childAt(0));
         }},
        {"onPlayerKilled makes new players", "onPlayerKilled",
         [](BombMazeControl& t) { t.control->setPlayerCount(3); }},
        {"onMonsterKilled spawns monsters", "onMonsterKilled",
         [](BombMazeControl& t) { t.control->spawnMonster(t.monsterSprite("late")); }},
        {"onMonsterKilled starts a game", "onMonsterKilled",
         [](BombMazeControl& t) { t.control->startGame(); }},
        {"onMonsterKilled frees the other sprites", "onMonsterKilled",
         [](BombMazeControl& t) {
             // Counts down because each release takes a child out of the list, which would shift
             // the later ones under a rising index.
             for (int i = t.control->childCount() - 1; i >= 0; --i)
                 machineServices().releaseVar(t.control->childAt(i));
         }},
        {"the handler frees the control", "on", [](BombMazeControl& t) { delete t.control; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Tests game() and not the raw pointer, which would dangle once a handler has deleted the
        // control. A row that follows such a deletion gets a new control, with the recorder in
        // place of its event object.
        if (!game()) {
            control = new GuiBlastomatCtrl(TString("game"));
            control->createScriptState();
            delete control->scriptState->eventObject;
            recorder = new EventRecorder;
            control->scriptState->eventObject = recorder;
            control->removeFromActiveList();
            handle.set(control);
        }
        control->startGame();
        board(kOpen7);
        control->setPlayerCount(1);
        control->setLocalPlayer(control->playerAt(0));
        for (int i = 0; i < 6; ++i) control->spawnMonster(monsterSprite(("m" + std::to_string(i)).c_str()));
        bool acted = false;
        recorder->handler = [&](const std::string& event) {
            // The rfind at position 0 asks whether the event starts with the row's text, so "on"
            // matches every handler name. The flag is set before acting, because the action can
            // raise events and enter this handler again.
            if (acted || event.rfind(row.event, 0) != 0) return;
            acted = true;
            row.act(*this);
        };
        // Every monster on the local player, then an explosion over all of them.
        TBlastomatPlayer* p = control->playerAt(0);
        // Set only after the spawns, which keep clear of the local player. Standing on monster 5
        // causes a kill in the walk that follows.
        p->x = control->monsterX(5);
        p->y = control->monsterY(5);
        control->moveMonsters();
        if (game()) {
            // Both loops ask for the control again after each burst, since a handler may delete it
            // midway. In the last row it is already gone after the walk, and this part is skipped.
            for (int y = 0; y < 7 && game(); ++y)
                for (int x = 0; x < 7 && game(); ++x) control->addExplosion(x, y, -1);
        }
        if (game()) control->moveMonsters();
        EXPECT_TRUE(acted);
        // The handler refers to locals of this pass, so it is removed before they end. If the
        // control is gone the recorder may not be touched either.
        if (game()) recorder->handler = nullptr;
    }
}

}  // namespace
}  // namespace game_control_test

namespace game_control_test {
namespace {

using namespace bomb_maze_support;

TEST_F(BombMazeControl, ScriptsMakeTheGamesClassesByNameAndReachTheirMethods) {
    struct Row {
        const char* className;
        const char* parent;
    };
    for (const Row& row : {Row{"GuiBlastomatCtrl", "GuiControl"}, Row{"TBlastomatPlayer", "TKelnoVar"},
                           Row{"TBomberComputer", "TStaticVar"}}) {
        SCOPED_TRACE(row.className);
        TObjectCreator* creator = TObjectCreator::find(TString(row.className));
        ASSERT_NE(creator, nullptr);
        // Goes through the creator registered under the class name, as a script would. The caller
        // owns the new object and deletes it.
        TKelnoVar* made = creator->function(TString("made"));
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made->classTable, nullptr);
        EXPECT_EQ(str(made->classTable->parentName), row.parent);
        delete made;
    }
    // A method called as the machine calls it: the object first, then the arguments.
    TScriptProperty* iswall = control->classTable->findProperty(TString("iswall"));
    ASSERT_NE(iswall, nullptr);
    ASSERT_NE(iswall->function, nullptr);
    const TNativeValue args[] = {TNativeValue::ofObject(control), TNativeValue::ofInt(0),
                                 TNativeValue::ofInt(0), TNativeValue::ofBool(false)};
    // No board has been laid in this test, so cell 0, 0 must come back as a wall through the
    // native call too.
    EXPECT_TRUE(iswall->function(std::span<const TNativeValue>(args)).asBool());
    // Objects of the wrong class are ignored by the methods that take them.
    TScriptProperty* update = control->classTable->findProperty(TString("updatePlayer"));
    ASSERT_NE(update, nullptr);
    // The second argument should be a player but is the control itself. The method has to check
    // the class before using it, and the child count of 0 shows that no sprite was made.
    const TNativeValue wrong[] = {TNativeValue::ofObject(control), TNativeValue::ofObject(control)};
    update->function(std::span<const TNativeValue>(wrong));
    EXPECT_EQ(control->childCount(), 0);
}

}  // namespace
}  // namespace game_control_test
