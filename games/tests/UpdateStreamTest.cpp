// The bomb maze's update stream: what each keyword does, what is passed on, and the filter through
// which the local player's client-side actions reach the active control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/TServerWeapon.h"
#include "games/tests/BombMazeSupport.h"
#include "player/hooks.h"
#include "script/hooks.h"

namespace update_stream_test {
namespace {

using namespace bomb_maze_support;

// The keywords as a script array; the caller releases it.
TKelnoVar* keywordArray(const std::vector<std::string>& words) {
    // Index -1 appends, so the cells keep the order of the words.
    TKelnoVar* array = TKelnoVar::create(TString());
    for (const std::string& w : words) array->insertArrayCellString(-1, TString(w.c_str()));
    return array;
}

class UpdateStream : public BombMazeFixture {
public:
    // The array is released as soon as enableDataFilter returns, so what the control needs from it
    // must be taken during that call. Enabling also makes this control the active one, and the
    // words of an earlier call no longer count.
    void enable(GuiBlastomatCtrl* c, const std::vector<std::string>& words) {
        TKelnoVar* array = keywordArray(words);
        c->enableDataFilter(array);
        machineServices().releaseVar(array);
    }
    std::string filter(const std::string& text) { return str(control->filterData(TString(text.c_str()))); }
};

// Being enabled and being removed from the text are two things: start, board and tile act on the
// control and still go on, while bomb is taken out. An entry that is enabled but has too few
// numbers is taken out without any effect. The passed-on entries lose the spaces around the ':'.
TEST_F(UpdateStream, EnabledKeywordsAreAppliedAndTheOthersPassedOn) {
    struct Row {
        const char* name;
        std::vector<std::string> enabled;
        std::string text;
        std::string rest;
    };
    const Row rows[] = {
        {"a bomb is applied, a player position passed on",
         {"bomb"},
         "bomb=3 5 0:playerpos=0 1 1 2",
         "playerpos=0 1 1 2"},
        {"start, board and tile are applied and passed on",
         {"start", "board", "tile"},
         "start : board=2222 : tile=0 0 3",
         "start:board=2222:tile=0 0 3"},
        {"bombs only leave nothing", {"bomb"}, "bomb=1 1 0:bomb=2 2 1", ""},
        {"an empty text", {"bomb"}, "", ""},
        {"an unknown keyword and a value holding '='",
         {"bomb", "board"},
         "bombx=1:chat=a=b",
         "bombx=1:chat=a=b"},
        {"keywords are case-sensitive", {"bomb"}, "Bomb=1 1 0", "Bomb=1 1 0"},
        {"a keyword not enabled", {"explo"}, "bomb=1 1 0", "bomb=1 1 0"},
        {"flying bombs are consumed", {"flyingbomb", "flyingbombdel"}, "flyingbomb=1 2:flyingbombdel=1", ""},
        {"too few numbers are consumed",
         {"bomb", "bombdel", "playerpos"},
         "bomb=1 1:bombdel=1:playerpos=0 1 1",
         ""},
    };
    // All rows run on the same control, and the checks after the loop depend on their order: start
    // in the second row clears the bomb of the first, and the third row then places the two bombs
    // that are still there at the end. Moving a row can change those results.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        enable(control, row.enabled);
        EXPECT_EQ(filter(row.text), row.rest);
    }
    EXPECT_EQ(named("Game_BlastoMat_Bomb3_5"), nullptr) << "start freed the first row's bomb";
    EXPECT_EQ(aniOf(named("Game_BlastoMat_Bomb1_1")), "blastomat_bomb");
    // The third number of a bomb chooses its animation: 0 gave blastomat_bomb, 1 gives
    // blastomat_bomb2.
    EXPECT_EQ(aniOf(named("Game_BlastoMat_Bomb2_2")), "blastomat_bomb2");
    EXPECT_NE(named("Game_BlastoMat_Bomb1_1"), nullptr) << "the one-number bombdel removed nothing";
    EXPECT_EQ(control->childCount(), 2) << "the two-number bomb placed nothing";
    EXPECT_TRUE(control->gameStarted);
    EXPECT_EQ(control->boardCode(0, 0), 3);

    // Without a mask the text comes back as it was.
    control->enableDataFilter(nullptr);
    EXPECT_EQ(control->filterMask(), 0u);
    EXPECT_EQ(filter("bomb=3 5 0:start"), "bomb=3 5 0:start");
}

// The stream changes one set of players step by step, so the later blocks rely on the state left
// by the earlier ones: player 1 ends the walking part at x 11, and that place appears in the
// sounds that follow.
TEST_F(UpdateStream, PlayerKeywordsChangeThePlayersAndPlayTheirSounds) {
    control->walkSound = "walk";
    control->deathSound = "death";
    control->itemSound = "item";
    control->sicknessSound = "sick";
    enable(control, {"players", "player", "playerpos", "playerdead", "playerkicking", "playersick",
                     "playerkick", "playerkamikaze", "playeritem"});
    EXPECT_EQ(filter("players=5:player=2"), "");
    ASSERT_EQ(control->playerCount(), 5);
    EXPECT_EQ(control->localPlayer(), control->playerAt(2));
    // All three entries are taken out of the text although none of them selects a player; the
    // empty value does not count as index 0 either.
    EXPECT_EQ(filter("player=7:player=-1:player="), "");
    EXPECT_EQ(control->localPlayer(), control->playerAt(2)) << "indices outside the list change nothing";

    TBlastomatPlayer* p = control->playerAt(1);
    // A new player's walk sound counts from its making.
    frameTime += 1;
    trace().clear();
    EXPECT_EQ(filter("playerpos=1 8.5 3 3:playerpos=1 9 3 3"), "");
    EXPECT_EQ(p->x, 9);
    EXPECT_EQ(p->y, 3);
    EXPECT_EQ(p->dir, 3);
    EXPECT_EQ(p->sprite, 0) << "two steps: the walking frame went to 1 and back";
    // The first number is (x - 6) / 5, so 0.5 belongs to the first position, 8.5; the second would
    // have given 0.6. The second step comes in the same frame and stays silent.
    EXPECT_EQ(lines("sound"), std::vector<std::string>{"sound walk 0.5 0.75"}) << "once per frame";
    // A tenth of a second later the walk sound may play again, now at (11 - 6) / 5 = 1.
    frameTime += 0.1;
    trace().clear();
    filter("playerpos=1 11 3 3");
    EXPECT_EQ(lines("sound"), std::vector<std::string>{"sound walk 1 0.75"});

    trace().clear();
    filter("playerkick=1:playerkicking=1:playersick=1 4:playerkamikaze=1 true:playeritem=1 9:playeritem=1 2");
    EXPECT_TRUE(p->kick);
    EXPECT_TRUE(p->kicking);
    EXPECT_EQ(p->sickness, 4);
    EXPECT_TRUE(p->kamikaze);
    EXPECT_EQ(aniOf(named("Game_BlastoMat_Player1")), "blastomat_kick");
    EXPECT_EQ(lines("sound"), (std::vector<std::string>{"sound sick 1 1", "sound item 1 1"}));

    trace().clear();
    // Death also ends the sickness, shown by -1, and the kamikaze state. The second entry finds
    // the player already dead and adds no sound.
    filter("playerdead=1:playerdead=1");
    EXPECT_TRUE(p->dead);
    EXPECT_EQ(p->sickness, -1);
    EXPECT_FALSE(p->kamikaze);
    EXPECT_EQ(lines("sound"), std::vector<std::string>{"sound death 1 1"}) << "only the first death sounds";
    EXPECT_TRUE(lines("event").empty()) << "the stream raises no event";
    filter("playerpos=1 2 2 0");
    EXPECT_TRUE(p->dead) << "the stream never clears dead";

    // Malformed numbers saturate or read as 0.
    filter("playerpos=1 nan 1e300 99999999999");
    EXPECT_EQ(p->x, 0);
    EXPECT_EQ(p->y, 1.0e6f);

    // An empty number counts as 0 players here and removes them all, the local one included. The
    // pointer p must not be used after this.
    EXPECT_EQ(filter("players="), "");
    EXPECT_EQ(control->playerCount(), 0);
    EXPECT_EQ(control->localPlayer(), nullptr);
}

// An explosion with two numbers works on the board without a sound; a third number names a kind
// and brings the sound. The monster serves as the probe: it survives the one-number entry and is
// gone, with a single event, after the two-number one.
TEST_F(UpdateStream, ExplosionsNameAKindOrStaySilent) {
    control->explosionSound = "boom";
    control->setBoardWidth(9);
    control->setBoardHeight(9);
    // 81 cells fill the 9 x 9 board, so the width and height are set before the text that depends
    // on them.
    control->setBoard(TString(std::string(81, '2').c_str()));
    GuiShowImgCtrl* sprite = monsterSprite("m");
    control->spawnMonster(sprite);
    // The casts cut the monster's place down to whole numbers, as explo takes a cell.
    const int x = static_cast<int>(control->monsterX(0)), y = static_cast<int>(control->monsterY(0));
    enable(control, {"explo"});
    trace().clear();
    EXPECT_EQ(filter("explo=" + std::to_string(x)), "");
    EXPECT_EQ(control->getMonsterCount(), 1) << "one number: consumed, no explosion";
    EXPECT_EQ(filter("explo=" + std::to_string(x) + " " + std::to_string(y)), "");
    EXPECT_EQ(control->getMonsterCount(), 0);
    EXPECT_TRUE(lines("sound").empty());
    EXPECT_EQ(lines("event").size(), 1u);
    filter("explo=0 0 4");
    // The explosion at x 0 is heard at (0 - 6) / 5 = -1.2, so the value can go below -1.
    EXPECT_EQ(lines("sound"), std::vector<std::string>{"sound boom -1.2 1"});
}

// The mask belongs to a single control, but the place of the active control is shared by all. So
// filterData works on any control that has a mask, and disabling one that is not active leaves the
// shared place as it is.
TEST_F(UpdateStream, AControlThatIsNotActiveStillAppliesItsKeywords) {
    auto* other = new GuiBlastomatCtrl(TString("other"));
    enable(other, {"players"});
    enable(control, {"players"});
    EXPECT_EQ(GuiBlastomatCtrl::activeFilterControl(), control) << "the last to enable is active";
    EXPECT_EQ(str(other->filterData(TString("players=3"))), "");
    EXPECT_EQ(other->playerCount(), 3);
    other->disableDataFilter();
    EXPECT_EQ(GuiBlastomatCtrl::activeFilterControl(), control) << "only the active control clears it";
    control->disableDataFilter();
    EXPECT_EQ(GuiBlastomatCtrl::activeFilterControl(), nullptr);
    EXPECT_EQ(control->filterMask(), 0u);
    // This second control was made by the test and has to be deleted by it.
    delete other;
}

// A weapon that records what its script would hear.
class ListeningWeapon : public TServerWeapon {
public:
    ListeningWeapon() : TServerWeapon(TString("Bomb maze")) {}
    void receiveEvent(const TString& function, const TString& event, TKelnoVar* params) override {
        // The parameters are kept as text, so a row can compare the whole nested array with one
        // string. Nested arrays are quoted, and their inner quotes doubled: the update array
        // update,"playerpos=0 1 1 2" appears as "update,""playerpos=0 1 1 2""" after the bonus.
        heard.push_back(str(event) + " " + (params ? str(params->readString()) : "null"));
    }
    using TServerWeapon::receiveEvent;
    std::vector<std::string> heard;
};

// ["first", ["update", text]] as the server's client-side action carries it; the caller releases it.
TKelnoVar* actionParams(const char* first, const char* tag, const std::string& text) {
    TKelnoVar* params = TKelnoVar::create(TString());
    params->insertArrayCellString(-1, TString(first));
    TKelnoVar* update = TKelnoVar::create(TString());
    update->insertArrayCellString(-1, TString(tag));
    update->insertArrayCellString(-1, TString(text.c_str()));
    params->insertArrayCell(-1, update);
    return params;
}

TEST_F(UpdateStream, TheFilterAppliesTheGamesActionsAndPassesTheRestOn) {
    ListeningWeapon weapon;
    struct Row {
        const char* name;
        const char* action;
        const char* first;
        const char* tag;
        std::string text;
        // True means that the filter has dealt with the action, and this includes dropping it when
        // no text is left. False leaves the delivery to the caller.
        bool taken;
        std::vector<std::string> heard;
    };
    // An action is rewritten only if its name, its first parameter and its tag all match. If one
    // of them differs, the weapon hears the parameters exactly as they came, with the bomb still
    // in the text.
    const Row rows[] = {
        {"the rest goes on",
         "actionclientside",
         "bonus",
         "update",
         "bomb=3 5 0:playerpos=0 1 1 2",
         true,
         {"actionclientside bonus,\"update,\"\"playerpos=0 1 1 2\"\"\""}},
        {"nothing left: dropped", "actionclientside", "bonus", "update", "bomb=1 1 0", true, {}},
        {"another action: unchanged",
         "actionother",
         "bonus",
         "update",
         "bomb=1 1 0",
         true,
         {"actionother bonus,\"update,\"\"bomb=1 1 0\"\"\""}},
        {"another first parameter: unchanged",
         "actionclientside",
         "score",
         "update",
         "bomb=1 1 0",
         true,
         {"actionclientside score,\"update,\"\"bomb=1 1 0\"\"\""}},
        {"another tag: unchanged",
         "actionclientside",
         "bonus",
         "chat",
         "bomb=1 1 0",
         true,
         {"actionclientside bonus,\"chat,\"\"bomb=1 1 0\"\"\""}},
    };
    enable(control, {"bomb"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        weapon.heard.clear();
        TKelnoVar* params = actionParams(row.first, row.tag, row.text);
        EXPECT_EQ(playerGames().filterClientSideAction(&weapon, TString(row.action), params), row.taken);
        EXPECT_EQ(weapon.heard, row.heard);
        machineServices().releaseVar(params);
    }
    EXPECT_NE(named("Game_BlastoMat_Bomb3_5"), nullptr);
    EXPECT_NE(named("Game_BlastoMat_Bomb1_1"), nullptr) << "applied although unchanged for the script";

    // Once the active control is gone, the dispatch delivers the actions itself.
    TKelnoVar* params = actionParams("bonus", "update", "bomb=2 2 0");
    delete control;
    // Deleting the control also clears the active one, so the filter does not reach for a freed
    // object. It then returns false, with a weapon as well as without one.
    EXPECT_EQ(GuiBlastomatCtrl::activeFilterControl(), nullptr);
    EXPECT_FALSE(playerGames().filterClientSideAction(&weapon, TString("actionclientside"), params));
    EXPECT_FALSE(playerGames().filterClientSideAction(nullptr, TString("actionclientside"), params));
    machineServices().releaseVar(params);
}

// The order is what matters here: the update is applied first, an event handler frees the weapon
// during that, and only then would the remaining chat=hi be delivered. The filter has to notice
// that the weapon is gone, and it still returns true, as the action has been dealt with.
TEST_F(UpdateStream, AWeaponFreedByAHandlerWhileTheUpdateAppliesHearsNothing) {
    auto* weapon = new ListeningWeapon;
    enable(control, {"players", "player", "playerpos"});
    filter("players=1:player=0");
    control->setBoardWidth(5);
    control->setBoardHeight(5);
    control->setBoard(TString(std::string(25, '2').c_str()));
    control->spawnMonster(monsterSprite("m"));
    // The lambda captures by reference, so the test sees the null pointer afterwards and knows
    // that the handler ran. Setting it to null also makes a second event harmless, since deleting
    // null does nothing.
    recorder->handler = [&](const std::string&) {
        delete weapon;
        weapon = nullptr;
    };
    // The player is put on the monster's own place, which kills him and raises onPlayerKilled.
    // That event is what calls the handler above in the middle of the update.
    const std::string onMonster =
        "playerpos=0 " + number(control->monsterX(0)) + " " + number(control->monsterY(0)) + " 2:chat=hi";
    TKelnoVar* params = actionParams("bonus", "update", onMonster);
    EXPECT_TRUE(playerGames().filterClientSideAction(weapon, TString("actionclientside"), params));
    EXPECT_EQ(weapon, nullptr);
    EXPECT_EQ(lines("event"), std::vector<std::string>{"event onPlayerKilled()"});
    machineServices().releaseVar(params);
}

}  // namespace
}  // namespace update_stream_test
