// The bomb maze's readers of server data: update texts through a game control's filterData with
// every keyword enabled (monsters moving between them), and grids, tiles and path queries of the
// computer players' helper.
//
// Input: one byte, then the data. An even byte: the data is update texts, one per line, each
// followed by a frame of the control (its monsters move, the frame clock advances 50 ms). An odd
// byte: the data is a grid (byte 0 the width, byte 1 the height, then one code per cell, missing
// cells 0), followed by queries of four bytes each (kind, x, y, argument): kind % 4 picks setTile,
// addBombDanger, canLayBomb or getPath. Seeds in fuzz/corpus/bomb_maze are the tests' rows.
//
// Nothing may crash, leak or read outside the board or the grid (the sanitizers).
#include <cstddef>
#include <cstdint>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "games/GuiBlastomatCtrl.h"
#include "games/TBomberComputer.h"
#include "graphics/FrameTime.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/Startup.h"

namespace {

const char* const kEveryKeyword[] = {
    "start",         "board",      "tile",       "players",        "player",        "playerpos",
    "bomb",          "bombdel",    "explo",      "flyingbomb",     "flyingbombdel", "playerdead",
    "playerkicking", "playersick", "playerkick", "playerkamikaze", "playeritem"};

void setUp() {
    static const bool ready = [] {
        setLogToConsole(false);
        installEngine();
        machineServices().initScripting();
        return true;
    }();
    (void)ready;
}

void runStream(const uint8_t* data, size_t size) {
    randomSeed = 1;
    frameTime = 100;
    auto* control = new GuiBlastomatCtrl(TString("fuzzgame"));
    TKelnoVar* keywords = TKelnoVar::create(TString());
    for (const char* k : kEveryKeyword) keywords->insertArrayCellString(-1, TString(k));
    control->enableDataFilter(keywords);
    machineServices().releaseVar(keywords);
    control->setBoard(
        TString("1111111111111122222222222112222222222211222222222221122222222222112222222222211"));
    for (int i = 0; i < 3; ++i) {
        auto* sprite = new GuiShowImgCtrl(TString());
        control->addObject(sprite);
        control->spawnMonster(sprite);
    }
    size_t start = 0;
    while (start <= size) {
        size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        TString text;
        text.append(reinterpret_cast<const char*>(data + start), static_cast<int>(end - start));
        control->filterData(text);
        control->moveMonsters();
        frameTime += 0.05;
        start = end + 1;
    }
    delete control;
}

void runGrid(const uint8_t* data, size_t size) {
    TBomberComputer computer;
    if (size >= 2) {
        const int width = data[0] % 40 + 1, height = data[1] % 40 + 1;
        TKelnoVar* columns = TKelnoVar::create(TString());
        size_t next = 2;
        for (int x = 0; x < width; ++x) {
            TKelnoVar* column = TKelnoVar::create(TString());
            for (int y = 0; y < height; ++y) column->insertArrayCellFloat(-1, next < size ? data[next++] : 0);
            columns->insertArrayCell(-1, column);
        }
        computer.initDangerFields(columns, 400, 400);
        machineServices().releaseVar(columns);
        for (; next + 4 <= size; next += 4) {
            const int x = data[next + 1] - 8, y = data[next + 2] - 8, arg = data[next + 3] - 8;
            switch (data[next] % 4) {
                case 0:
                    computer.setTile(x, y, arg);
                    break;
                case 1:
                    computer.addBombDanger(x, y, arg);
                    break;
                case 2:
                    computer.canLayBomb(x, y, arg);
                    break;
                default:
                    machineServices().releaseVar(computer.getPath(x, y, arg));
                    break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUp();
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        runStream(data + 1, size - 1);
    } else {
        runGrid(data + 1, size - 1);
    }
    return 0;
}
