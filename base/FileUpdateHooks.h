// What the file-updated refresh (base/FileUpdates.h) needs of the subsystems built after the
// foundation: images, animations, levels and the local player, the GUI, and sound. One table per
// subsystem, each hook marked with the refresh step that calls it.
//
// Each subsystem installs its hooks when it starts; until then every service has a safe default
// (nothing happens, an empty name, a null object, an empty list), so a refresh over a subsystem
// that does not exist yet does nothing. Objects of later subsystems pass through here as
// pointers only; players, NPCs and animated objects are script objects. Tests replace hooks with
// recording fakes and call resetFileUpdateHooks() afterwards. Game thread only.
//
// The hooks keep the names of the services they stand for, but only as fields: the subsystems
// that own those names define them as their own functions and install them here.
#pragma once

#include "base/TString.h"

class GuiCanvas;
class TKelnoAni;
class TKelnoVar;
class TList;
class TServerLevel;

// Graphics and images. Installed by the image cache, the texture cache and the fonts.
struct ImageHooks {
    // Step 1: the key under which the image cache keeps the decoded images of a file.
    // Default: the name lower-cased, or unchanged when it holds "://".
    TString (*getImageCacheKey)(const TString& name) = nullptr;
    // Step 1: drops the decoded frames cached under the key; true when it was cached.
    // Default: false.
    bool (*forgetCachedImage)(const TString& key) = nullptr;
    // Step 1: removes and deletes the texture cached for the file's lower-case name.
    void (*dropTexture)(const TString& name) = nullptr;
    // Step 2: removes every loaded font made from the font file, then empties the glyph cache.
    void (*dropFontsOfFile)(const TString& name) = nullptr;
};

// Animations and animated objects. Installed by the animation objects.
struct AnimationHooks {
    // Step 3: the loaded animation of that name in the animation cache. Default: null.
    TKelnoAni* (*findani)(const TString& name) = nullptr;
    // Step 3: the animation's file name becomes fileName.
    void (*setAnimationFileName)(TKelnoAni* animation, const TString& fileName) = nullptr;
    // Step 3: reads the animation's ".kani" file again and updates the cached animation.
    void (*loadAnimation)(const TString& name, bool reload) = nullptr;
    // Step 3: the objects (TKelnoVar*) that use the animation. Default: none.
    TList* (*getAnimationUsers)(TKelnoAni* animation) = nullptr;
    // Step 3: re-applies an object's current animation after its file was read again.
    void (*reloadAnimation)(TKelnoVar* object) = nullptr;
    // Step 6: kind 0 gives the text of attribute n, another kind that of parameter n; empty when
    // n is out of range. Default: empty.
    TString (*getParamOrAttr)(TKelnoVar* object, int kind, int n) = nullptr;
    // Step 10: recomputes an object's tile rectangles from its image and moves it in its level.
    void (*updateBSPPosition)(TKelnoVar* object) = nullptr;
};

// A minimap that was set while its image was missing, remembered by the level code.
struct PendingMinimap {
    TString image;  // empty when nothing waits
    TString textFile;
    double x = 0;
    double y = 0;
};

// Levels, maps, tiles and the local player. Installed by the level code.
struct LevelHooks {
    // Steps 6, 7 and 9: the local player; default: null (none).
    TKelnoVar* (*localPlayer)() = nullptr;
    // Step 7: redraws the tiles around the player (which may be null) drawn with the image.
    void (*redrawTilesUsingImage)(TKelnoVar* player, const TString& lowerImageName) = nullptr;
    // Step 8: the name of the current tileset image; default: empty.
    TString (*getTilesetImage)() = nullptr;
    // Step 8: empties the current tileset image name.
    void (*clearTilesetImage)() = nullptr;
    // Step 8: true when the name is one of the tile definitions' tileset images. Default: false.
    bool (*isTilesetImage)(const TString& lowerName) = nullptr;
    // Step 8: chooses the local player's main tileset again.
    void (*updateTileset)() = nullptr;
    // Step 9: loads a map; with reload a map already loaded under that name is read again.
    void (*loadMap)(TKelnoVar* player, const TString& name, bool reload) = nullptr;
    // Step 9: the player's current map; default: null.
    TServerLevel* (*getCurrentMap)(TKelnoVar* player) = nullptr;
    // Step 9: a level's file name; default: empty.
    TString (*getLevelFileName)(TServerLevel* level) = nullptr;
    // Step 9: frees, then builds again, a map's cached level cells.
    void (*releaseMapCells)(TServerLevel* map) = nullptr;
    void (*rebuildMapCells)(TServerLevel* map) = nullptr;
    // Step 9: the player's minimap image and text file names; default: empty.
    TString (*getMinimapImage)(TKelnoVar* player) = nullptr;
    TString (*getMinimapTextFile)(TKelnoVar* player) = nullptr;
    // Step 9: reloads the minimap from the two files.
    void (*reloadMinimap)(TKelnoVar* player, const TString& image, const TString& textFile) = nullptr;
    // Step 9: the remembered minimap request (the refresh empties its image name when it passes
    // it on); default: null (none).
    PendingMinimap* (*getPendingMinimap)() = nullptr;
    // Step 9: sets the minimap.
    void (*setMinimap)(TKelnoVar* player, const TString& image, const TString& textFile, double x,
                       double y) = nullptr;
    // Step 10: the global level list and map list (TServerLevel*), and a level's NPCs
    // (TKelnoVar*). Default: empty lists.
    TList* (*getLevelList)() = nullptr;
    TList* (*getMapList)() = nullptr;
    TList* (*getLevelNpcs)(TServerLevel* level) = nullptr;
    // Step 12: when the name is the current tile-definition file, reads it again.
    void (*reloadTileDefinitions)(const TString& lowerName) = nullptr;
};

// GUI core. Installed by the GUI.
struct GuiHooks {
    // Step 11: reads the skin of that file again; nothing when there is none.
    void (*reloadStyleFile)(const TString& lowerName) = nullptr;
    // Step 13: the canvases (GuiCanvas*). Default: empty list.
    TList* (*getCanvasList)() = nullptr;
    // Step 13: the canvas and its whole control tree react to the file; true when anything
    // changed.
    bool (*onFileDownloaded)(GuiCanvas* canvas, const TString& lowerName) = nullptr;
};

// Sound. Installed by the platform shell's sound code.
struct SoundHooks {
    // Step 4: the file name of the background music playing now; default: empty.
    TString (*getMusicFileName)() = nullptr;
    // Step 4: restarts the music when it is that file, or reloads a loaded sound effect of it.
    void (*reloadSound)(const TString& lowerName) = nullptr;
};

// The process-wide tables; subsystems set their fields directly.
ImageHooks& imageHooks();
AnimationHooks& animationHooks();
LevelHooks& levelHooks();
GuiHooks& guiHooks();
SoundHooks& soundHooks();
// Every table back to its defaults (tests).
void resetFileUpdateHooks();
