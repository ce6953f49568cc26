// Board data from the server applied to the levels of the local player's 3 x 3 neighbourhood:
// board-modify messages, layer blocks (packet 107) and whole boards, each repainting what its
// chunks changed in the view's tile buffers.
//
// Input: one byte, then the data. The byte's value modulo 3 picks the applier (0 message, 1 layer
// block, 2 whole board); its value divided by 3 picks the target cell of the neighbourhood,
// counted from the centre (so 0, 1 and 2 aim at the player's own level). The board-change tests
// write their rows as seeds in this form (KELNO_BOARD_CHANGES_CORPUS=<folder>).
//
// Nothing may crash or write outside a layer's tiles (the sanitizer, and a check of the layer's
// own fields); every level keeps 1 to 100 layers, and no level but the target changes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "level/LevelBoard.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "player/TPlayer.h"
#include "startup/Startup.h"
#include "view/PlayerView.h"

namespace {

struct World {
    TPlayer* player = nullptr;
    PlayerView* view = nullptr;
    TServerLevel* cells[9] = {};
};

World& world() {
    static World w = [] {
        setLogToConsole(false);
        installEngine();
        World made;
        made.player = new TPlayer(1);
        for (int i = 0; i < 9; ++i) {
            TString name("fuzzcell");
            name += i;
            name += ".nw";
            made.cells[i] = new TServerLevel(name);
            levelList().add(made.cells[i]);
            made.player->levelGrid[static_cast<size_t>(i)] = made.cells[i];
        }
        made.player->setLevel(made.cells[4]);
        made.player->bufferWidth = 24;
        made.player->bufferHeight = 16;
        made.player->bufferOriginX = 52;  // the buffer straddles the centre's right edge
        made.player->bufferOriginY = -8;  // and its top edge
        made.view = &PlayerView::of(*made.player);
        made.view->getTileBuffer(1);
        made.view->redrawPending = false;
        return made;
    }();
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    World& w = world();
    const int kind = data[0] % 3;
    TServerLevel* target = w.cells[(4 + data[0] / 3) % 9];
    const TString payload = fuzz_support::toText(data + 1, size - 1);

    for (TServerLevel* cell : w.cells) {
        cell->setLayerCount(1);
        std::memset(cell->layerAt(0)->tiles, 0, sizeof cell->layerAt(0)->tiles);
    }

    std::vector<BoardArea> changed;
    switch (kind) {
        case 0:
            applyBoardChanges(*target, payload, changed);
            break;
        case 1:
            applyBoardLayerData(*target, payload, changed);
            break;
        default:
            if (applyFullBoard(*target, payload)) changed.push_back(BoardArea{0, 0, 0, 64, 64});
            break;
    }
    w.view->repaintBoardAreas(*target, changed);

    for (TServerLevel* cell : w.cells) {
        const int layers = cell->getLayerCount();
        if (layers < 1 || layers > TServerLevel::kMaxLayers)
            fuzz_support::fail("layers", "a layer count out of range");
        // A write a little past a layer's tiles would land in its own fields, where the sanitizer
        // does not look.
        for (int i = 0; i < layers; ++i) {
            const TTilesLayer* layer = cell->layerAt(i);
            if (layer->level != cell || layer->layerindex != i || layer->x != 0 || layer->y != 0 ||
                layer->z != 0 || layer->red != 1 || layer->green != 1 || layer->blue != 1 ||
                layer->alpha != 1 || layer->effectMode != 1) {
                fuzz_support::fail("layer", "a layer's fields changed");
            }
        }
        if (cell == target) continue;
        if (layers != 1) fuzz_support::fail("others", "another level gained layers");
        for (int16_t t : cell->layerAt(0)->tiles) {
            if (t != 0) fuzz_support::fail("others", "another level's board changed");
        }
    }
    return 0;
}
