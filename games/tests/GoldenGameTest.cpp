// A scripted game of the bomb maze: a fixed list of update texts over 200 frames, sent as the
// server sends them (client-side actions through the local player's filter), with two monsters
// the script spawned and a seeded random service. Its trace (sprites with their places and
// animations as they change, sounds with pan and volume, events, delivered and dropped actions)
// must match games/tests/bomb_maze_golden.txt, and a second replay in the same process must give
// the same trace. KELNO_REWRITE_GOLDEN=1 writes the file anew (read it before committing it).
// A third replay shows the game as the demo does, from the kanis and images kdemo generates into
// the build's data folder: the board's picture laid out of tile controls behind the game control,
// the explosions' sparks on a show-image over it; every 25 frames the control tree is drawn on
// the software panel as bomb_maze_NN.png under $KELNO_TEST_PNG_DIR.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "actors/TServerWeapon.h"
#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "display/TParticle.h"
#include "display/TParticleEmitter.h"
#include "games/tests/BombMazeSupport.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "script/hooks.h"
#include "testing/ControllableClock.h"
#include "testing/GoldenText.h"
#include "testing/TempDir.h"
#include "testing/graphics/GlesFixture.h"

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

// The picture: the 13 x 13 board's cells of 32 x 30 pixels from the panel's corner.
constexpr int kBoardSide = 13;
constexpr int kWidth = kBoardSide * GuiBlastomatCtrl::kCellWidth;
constexpr int kHeight = kBoardSide * GuiBlastomatCtrl::kCellHeight;
constexpr int kPictureEvery = 25;
// The first picture's frame: the script's explosions at frames 40 and 90 fall on pictures, so
// the sparks are seen while they fly.
constexpr int kFirstPicture = 15;

// The colours kdemo draws with (tools/kdemo/PoolBombAssets.cpp).
constexpr uint32_t kWallFace = 0x9696a6;
constexpr uint32_t kFloor = 0x7cb462;
constexpr uint32_t kWhiteSuit = 0xf0f0fa;
constexpr uint32_t kBombBody = 0x18181e;
constexpr uint32_t kBigBombBody = 0x6e1414;

bool closeTo(uint32_t rgb, uint32_t wanted, int tolerance = 12) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = int((rgb >> shift) & 0xff), b = int((wanted >> shift) & 0xff);
        if (a - b > tolerance || b - a > tolerance) return false;
    }
    return true;
}

bool wallFace(uint32_t rgb) {
    return closeTo(rgb, kWallFace);
}
bool floorTile(uint32_t rgb) {
    return closeTo(rgb, kFloor);
}
bool whiteSuit(uint32_t rgb) {
    return closeTo(rgb, kWhiteSuit);
}
bool bomb(uint32_t rgb) {
    return closeTo(rgb, kBombBody);
}
bool bigBomb(uint32_t rgb) {
    return closeTo(rgb, kBigBombBody);
}

// Fire's orange and yellow: red high, blue low.
bool fiery(uint32_t rgb) {
    const int r = int(rgb >> 16 & 0xff), g = int(rgb >> 8 & 0xff), b = int(rgb & 0xff);
    return r > 200 && g > 60 && b < 120 && r > g;
}

// Pixels of the panel within cells [x0, x1] × [y0, y1] that the test wants.
template <typename Wanted>
int countIn(TDrawingPanelPort& panel, int x0, int y0, int x1, int y1, Wanted wanted) {
    int count = 0;
    for (int y = y0 * GuiBlastomatCtrl::kCellHeight; y < (y1 + 1) * GuiBlastomatCtrl::kCellHeight; ++y)
        for (int x = x0 * GuiBlastomatCtrl::kCellWidth; x < (x1 + 1) * GuiBlastomatCtrl::kCellWidth; ++x)
            if (x >= 0 && y >= 0 && x < kWidth && y < kHeight &&
                wanted(testing_support::panelRgbAt(panel, x, y)))
                ++count;
    return count;
}

void wake(GuiControl* control) {
    control->awake = true;
    for (int i = 0; i < control->childCount(); ++i) wake(control->childAt(i));
}

// What the pictures need while a replay draws: the build's data folder in the file index, the
// engine's kani loader, a local player whose view covers the panel (show-images draw through it)
// and a clock the particles step on, 50 ms a frame. Everything goes back at the end.
class Showing {
public:
    explicit Showing(AnyAnimations& animations)
        : previousBase_(getBaseFolder()), previousUser_(getUserFolder()) {
        setDataFolders(TString(KELNO_BUILD_DATA_DIR), TString(user_.path().c_str()));
        scanFolderStructure();
        animations.loadFromFiles();
        // Read before the game: reading an animation's file seeds the random service anew.
        for (const char* name : {"blastomat_walk1", "blastomat_walk2", "blastomat_kick", "blastomat_dead1",
                                 "blastomat_dead2", "blastomat_bomb", "blastomat_bomb2", "blastomat_monster",
                                 "blastomat_effect_sickness", "blastomat_effect_kamikaze"}) {
            TString text(name);
            EXPECT_NE(TKaniObject::animationLoader()(text, false), nullptr) << name;
        }
        clock_.setSinceStart(10.0);
        saved_.assign(&localPlayers());
        localPlayers().clear();
        viewer_.viewWidth = kWidth;
        viewer_.viewHeight = kHeight;
        viewer_.bufferWidth = 64;
        viewer_.bufferHeight = 64;
        localPlayers().add(static_cast<TKelnoVar*>(&viewer_));
    }
    ~Showing() {
        localPlayers().clear();
        localPlayers().assign(&saved_);
        clearImageCache();
        clearFileIndex();
        setDataFolders(previousBase_, previousUser_);
    }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;

    void tick() { clock_.advance(0.05); }

private:
    TString previousBase_, previousUser_;
    testing_support::TempDir user_;
    testing_support::ControllableClock clock_;
    TList saved_;
    TPlayer viewer_{1};
};

class GoldenGame : public BombMazeFixture {
public:
    ~GoldenGame() override { delete window; }

    // A monster's sprite as the script makes it; in pictures with the demo's look.
    GuiShowImgCtrl* monster(const char* name) {
        GuiShowImgCtrl* sprite = monsterSprite(name);
        if (window) sprite->setAni(TString("blastomat_monster"));
        return sprite;
    }

    // The demo's layout: a container of tile controls, the game control 19 and 15 pixels right of
    // and below it (the control puts cell (x, y) at (32x - 19, 30y - 15) of itself), then the
    // sparks' show-image, which the control finds by name and aims at each burning cell.
    void layOut() {
        window = new GuiControl(TString("BombMaze_Window"));
        window->resize({0, 0}, {kWidth, kHeight});
        auto* board = new GuiControl(TString("BombMaze_Board"));
        window->addObject(board);
        board->resize({0, 0}, {kWidth, kHeight});
        for (int i = 0; i < kBoardSide * kBoardSide; ++i) {
            auto* tile = new GuiShowImgCtrl(TString(("BombMaze_Tile" + std::to_string(i)).c_str()));
            board->addObject(tile);
            tile->resize({(i % kBoardSide) * GuiBlastomatCtrl::kCellWidth,
                          (i / kBoardSide) * GuiBlastomatCtrl::kCellHeight},
                         {GuiBlastomatCtrl::kCellWidth, GuiBlastomatCtrl::kCellHeight});
            tile->setMemberString(TString("image"), TString("blastomat_tiles.png"));
            tile->setMemberFloat(TString("partw"), GuiBlastomatCtrl::kCellWidth);
            tile->setMemberFloat(TString("parth"), GuiBlastomatCtrl::kCellHeight);
            tiles.push_back(tile);
        }
        window->addObject(control);
        control->resize({19, 15}, {kWidth, kHeight});
        auto* sparks = new GuiShowImgCtrl(TString("Game_BlastoMat_ExploEffect"));
        world.universe()->addObject(sparks);
        window->addObject(sparks);
        sparks->resize({38, 38}, {kWidth, kHeight});
        TParticleEmitter* emitter = sparks->getShowImg()->getEmitter();
        ASSERT_NE(emitter, nullptr);
        emitter->nrOfParticles = 10;
        // Sparks only where the control aims them: a timed emission would draw from the random
        // service the monsters walk by. Without a window the screen's box is empty, so no
        // clipping either.
        emitter->emitAutomatically = false;
        emitter->noClipping = true;
        // The emission offsets count from the sparks' control, which lies as the demo lays it.
        emitter->attachPosition = true;
        TParticle& spark = emitter->templateAt(0)->values;
        spark.image = TString("blastomat_fire.png");
        spark.mode = 0;
        spark.lifetime = 0.5f;
        spark.setSpeed(40);
        emitter->addLocalModifier(TString("once"), 0, 0)
            ->addVarModifier(TString("angle"), TString("replace"), 0, 6.28f);
        emitter->addLocalModifier(TString("range"), 0.2f, 0.5f)
            ->addVarModifier(TString("alpha"), TString("replace"), 1, 0);
        effects = sparks;
    }

    // The frame pass of the canvas for the pictures' show-images: animations and sparks step.
    void stepShowImages() {
        for (int i = 0; i < control->childCount(); ++i)
            if (auto* sprite = dynamic_cast<GuiShowImgCtrl*>(control->childAt(i))) sprite->onPreRender();
        effects->onPreRender();
    }

    // The tiles follow the board's codes: the floor, a wall (1) or a block (3).
    void draw(int frame) {
        for (int i = 0; i < kBoardSide * kBoardSide; ++i) {
            const int code = control->hasBoard() ? control->boardCode(i % kBoardSide, i / kBoardSide) : 1;
            tiles[size_t(i)]->setMemberFloat(TString("partx"), code == 1   ? GuiBlastomatCtrl::kCellWidth
                                                               : code == 3 ? 2 * GuiBlastomatCtrl::kCellWidth
                                                                           : 0);
        }
        wake(window);
        TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
        TPanelInterface* saved = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        window->onRender({0, 0});
        setCurrentDrawingPanel(saved);
        char name[32];
        std::snprintf(name, sizeof name, "bomb_maze_%02d", frame / kPictureEvery);
        EXPECT_FALSE(testing_support::writePanelPng(name, panel, kWidth, kHeight).empty()) << name;
        pictureChecks(frame, panel, name);
    }

    // What the pictures must show: so many pixels of a colour within a block of cells.
    void pictureChecks(int frame, TDrawingPanelPort& panel, const char* name) {
        constexpr int kEvery = -1;
        constexpr int kNone = 0, kMany = 1 << 30;
        static const struct {
            int frame;  // kEvery: in every picture
            const char* what;
            int x0, y0, x1, y1;
            bool (*wanted)(uint32_t);
            int atLeast, atMost;
        } cases[] = {
            {kEvery, "the corner wall (0, 0)", 0, 0, 0, 0, wallFace, 300, kMany},
            {kEvery, "the corner wall (12, 12)", 12, 12, 12, 12, wallFace, 300, kMany},
            {kEvery, "the pillar (2, 2)", 2, 2, 2, 2, wallFace, 300, kMany},
            {kEvery, "the pillar (10, 8)", 10, 8, 10, 8, wallFace, 300, kMany},
            {kEvery, "the floor around (6, 6)", 5, 5, 7, 7, floorTile, 1500, kMany},
            // Player 0 walked down to (3, 2) beside its bomb at (3, 1); its figure reaches up into
            // the cell above.
            {15, "player 0 at (3, 2)", 3, 1, 3, 2, whiteSuit, 40, kMany},
            {15, "no player at (1, 1) to (2, 2)", 1, 1, 2, 2, whiteSuit, kNone, kNone},
            {15, "the bomb at (3, 1)", 3, 1, 3, 1, bomb, 60, kMany},
            // The bomb at (3, 1) burst this frame over its row; the big bomb at (9, 11) waits.
            {40, "the sparks around (3, 1)", 1, 0, 5, 2, fiery, 20, kMany},
            {40, "the burst bomb at (3, 1)", 3, 1, 3, 1, bomb, kNone, kNone},
            {40, "the big bomb at (9, 11)", 9, 11, 9, 11, bigBomb, 60, kMany},
            // The big bomb burst: sparks left of it, where no kamikaze flame stands.
            {90, "the sparks at (8, 11)", 7, 11, 8, 11, fiery, 10, kMany},
            {90, "the burst big bomb at (9, 11)", 9, 11, 9, 11, bigBomb, kNone, kNone},
        };
        for (const auto& c : cases) {
            if (c.frame != kEvery && c.frame != frame) continue;
            const int count = countIn(panel, c.x0, c.y0, c.x1, c.y1, c.wanted);
            EXPECT_GE(count, c.atLeast) << name << ": " << c.what;
            EXPECT_LE(count, c.atMost) << name << ": " << c.what;
        }
    }

    GuiControl* window = nullptr;
    std::vector<GuiShowImgCtrl*> tiles;
    GuiShowImgCtrl* effects = nullptr;

    std::vector<std::string> play(Showing* showing = nullptr) {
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
            if (event == "onMonsterKilled") control->spawnMonster(monster("respawn"));
        };

        ScriptWeapon weapon;
        std::map<std::string, std::string> shown;
        for (int frame = 0; frame < 200; ++frame) {
            frameTime += 0.05;
            if (showing) showing->tick();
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
                control->spawnMonster(monster("monster1"));
                control->spawnMonster(monster("monster2"));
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
            if (showing) {
                stepShowImages();
                if (frame % kPictureEvery == kFirstPicture) draw(frame);
            }
        }
        recorder->handler = nullptr;
        return trace();
    }
};

// The trace up to the first explosion, the monsters' animation left out (only the pictures give
// them one).
std::vector<std::string> beforeTheSparks(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (std::string line : lines) {
        if (line == "frame 40") break;
        const size_t look = line.find(" blastomat_monster ");
        if (look != std::string::npos) line.erase(look + 1, std::string("blastomat_monster").size());
        kept.push_back(line);
    }
    return kept;
}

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
    testing_support::expectMatchesGoldenFile(first, path);
}

TEST_F(GoldenGame, TheScriptedGameIsDrawnEvery25FramesFromTheDemoData) {
    if (!std::filesystem::exists(std::string(KELNO_BUILD_DATA_DIR) + "/blastomat_tiles.png"))
        GTEST_SKIP() << "the demo set is not built";
    Showing showing(animations);
    layOut();
    const std::vector<std::string> pictured = play(&showing);
    // Until the first sparks draw from the random service, the pictures show the scripted game
    // itself: its trace is the plain replay's, monsters and all.
    delete window;
    window = nullptr;
    ASSERT_EQ(game(), nullptr) << "the window took the game control with it";
    makeControl();
    const std::vector<std::string> plain = play();
    EXPECT_EQ(beforeTheSparks(pictured), beforeTheSparks(plain));
}

}  // namespace
}  // namespace golden_game_test
