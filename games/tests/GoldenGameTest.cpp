// A scripted game of the bomb maze: a fixed list of update texts over 200 frames, sent as the
// server sends them (client-side actions through the local player's filter), with two monsters
// the script spawned and a seeded random service. Its trace (sprites with their places and
// animations as they change, sounds with pan and volume, events, delivered and dropped actions)
// must match games/tests/bomb_maze_golden.txt, and a second replay in the same process must give
// the same trace. KELNO_UPDATE_GOLDEN=1 writes the file anew (read it before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "actors/TServerWeapon.h"
#include "games/tests/BombMazeSupport.h"
#include "player/hooks.h"
#include "script/hooks.h"

namespace golden_game_test {
namespace {

using namespace bomb_maze_support;

class ScriptWeapon : public TServerWeapon {
public:
    ScriptWeapon() : TServerWeapon(TString("BombMaze")) {}
    void receiveEvent(const TString&, const TString& event, TKelnoVar* params) override {
        trace().push_back("delivered " + str(event) + " " + (params ? str(params->readString()) : "null"));
    }
    using TServerWeapon::receiveEvent;
};

// The server's texts by frame.
const std::map<int, std::string>& script() {
    static const std::map<int, std::string> texts = {
        {0,
         "start:board=1111111111111"
         "1222222222221"
         "1212121212121"
         "1222222222221"
         "1212121212121"
         "1222222222221"
         "1212121212121"
         "1222222222221"
         "1212121212121"
         "1222222222221"
         "1212121212121"
         "1222222222221"
         "1111111111111:players=2:player=0"},
        {1, "playerpos=0 1 1 3:playerpos=1 11 11 1"},
        {5, "playerpos=0 2 1 3:tile=3 3 9"},
        {10, "bomb=3 1 0:playerpos=0 3 1 3"},
        {12, "playerpos=0 3 2 2:playerpos=1 10 11 1:chat=hello"},
        {20, "playerpos=0 3 3 2:bomb=9 11 1"},
        {40, "bombdel=3 1:explo=3 1 4:explo=2 1:explo=4 1"},
        {50, "playersick=1 2:playeritem=0 9:playeritem=1 4"},
        {70, "playerkamikaze=1 true:playerkicking=0"},
        {90, "bombdel=9 11:explo=9 11 11:explo=8 11:explo=10 11:playerdead=1"},
        {120, "flyingbomb=5 5:playerkick=0:playerpos=0 3 4 2"},
        {150, "playerpos=0 3 5 2:tile=3 3 2"},
        {199, "players=0"},
    };
    return texts;
}

class GoldenGame : public BombMazeFixture {
public:
    std::vector<std::string> play() {
        trace().clear();
        randomSeed = 2026;
        frameTime = 500.0;
        control->startGame();
        control->setPlayerCount(0);
        control->walkSound = "walk.wav";
        control->layBombSound = "laybomb.wav";
        control->explosionSound = "explosion.wav";
        control->deathSound = "death.wav";
        control->itemSound = "item.wav";
        control->sicknessSound = "sick.wav";
        TKelnoVar* keywords = TKelnoVar::create(TString());
        for (const char* k : {"start", "board", "tile", "players", "player", "playerpos", "bomb", "bombdel",
                              "explo", "flyingbomb", "playerdead", "playerkicking", "playersick",
                              "playerkick", "playerkamikaze", "playeritem"})
            keywords->insertArrayCellString(-1, TString(k));
        control->enableDataFilter(keywords);
        machineServices().releaseVar(keywords);
        recorder->handler = [this](const std::string& event) {
            // The script answers a killed monster with a new one.
            if (event == "onMonsterKilled") control->spawnMonster(monsterSprite("respawn"));
        };

        ScriptWeapon weapon;
        std::map<std::string, std::string> shown;
        for (int frame = 0; frame < 200; ++frame) {
            frameTime += 0.05;
            trace().push_back("frame " + std::to_string(frame));
            auto text = script().find(frame);
            if (text != script().end()) {
                TKelnoVar* params = TKelnoVar::create(TString());
                params->insertArrayCellString(-1, TString("bonus"));
                TKelnoVar* update = TKelnoVar::create(TString());
                update->insertArrayCellString(-1, TString("update"));
                update->insertArrayCellString(-1, TString(text->second.c_str()));
                params->insertArrayCell(-1, update);
                const size_t before = trace().size();
                playerGames().filterClientSideAction(&weapon, TString("actionclientside"), params);
                bool delivered = false;
                for (size_t i = before; i < trace().size(); ++i)
                    delivered = delivered || trace()[i].rfind("delivered", 0) == 0;
                if (!delivered) trace().push_back("dropped");
                machineServices().releaseVar(params);
            }
            if (frame == 2) {
                control->spawnMonster(monsterSprite("monster1"));
                control->spawnMonster(monsterSprite("monster2"));
            }
            control->onPreRender();
            for (int i = 0; i < control->childCount(); ++i) {
                auto* sprite = dynamic_cast<GuiShowImgCtrl*>(control->childAt(i));
                if (!sprite) continue;
                const std::string name = str(sprite->text);
                const std::string look = std::to_string(i) + " " + std::to_string(sprite->getPosition().x) +
                                         "," + std::to_string(sprite->getPosition().y) + " " + aniOf(sprite) +
                                         " dir " + std::to_string(sprite->getShowImg()->getKaniDir());
                if (shown[name] != look) trace().push_back("sprite " + name + " " + look);
                shown[name] = look;
            }
        }
        recorder->handler = nullptr;
        return trace();
    }
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

TEST_F(GoldenGame, TheScriptedGameMatchesItsGoldenTraceTwice) {
    const std::string first = joined(play());
    const std::string second = joined(play());
    EXPECT_EQ(first, second) << "a replay in the same process";

    const std::string path = std::string(KELNO_TEST_SOURCE_DIR) + "/bomb_maze_golden.txt";
    const char* update = std::getenv("KELNO_UPDATE_GOLDEN");
    if (update && *update == '1') {
        std::ofstream(path, std::ios::binary) << first;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(first, golden.str());
}

}  // namespace
}  // namespace golden_game_test
