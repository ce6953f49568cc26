#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ActorHooks.h"
#include "base/FileEventHooks.h"
#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FileUpdateHooks.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/NetworkHooks.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TResourceObject.h"
#include "base/hooks.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

namespace {

using testing_support::bytes;
using testing_support::str;

// --- a recording world ---------------------------------------------------------------------

// Objects of later subsystems only pass through the foundation by pointer, so distinct
// addresses that are never dereferenced stand in for them.
int stand[12];
template <typename T>
T* object(int i) {
    return reinterpret_cast<T*>(&stand[i]);
}
TKelnoVar* const remotePlayer = object<TKelnoVar>(0);
TKelnoVar* const local = object<TKelnoVar>(1);
TKelnoVar* const npcA = object<TKelnoVar>(2);
TKelnoVar* const npcB = object<TKelnoVar>(3);
TKelnoVar* const npcC = object<TKelnoVar>(4);
TKelnoVar* const aniUserA = object<TKelnoVar>(5);
TKelnoVar* const aniUserB = object<TKelnoVar>(6);
TKelnoAni* const walkAni = object<TKelnoAni>(7);
TServerLevel* const level1 = object<TServerLevel>(8);
TServerLevel* const map1 = object<TServerLevel>(9);
GuiCanvas* const canvas1 = object<GuiCanvas>(10);
GuiCanvas* const canvas2 = object<GuiCanvas>(11);
TList players, globalNpcs, levels, maps, level1Npcs, map1Npcs, aniUsers, canvases;

std::vector<std::string> calls;

std::string nameOf(const void* object) {
    if (object == remotePlayer) return "remote";
    if (object == local) return "local";
    if (object == npcA) return "npcA";
    if (object == npcB) return "npcB";
    if (object == npcC) return "npcC";
    if (object == aniUserA) return "userA";
    if (object == aniUserB) return "userB";
    if (object == canvas1) return "canvas1";
    if (object == canvas2) return "canvas2";
    if (object == map1) return "map1";
    return object ? "?" : "null";
}

void record(const std::string& call) {
    calls.push_back(call);
}

// What the world's objects are named after; each case sets them.
struct World {
    bool hasLocalPlayer = true;
    std::string remoteHead, localHead, localAttr1, npcAImage, npcBImage, npcCImage;
    std::string tileset, music, mapFile, minimapImage, pendingImage;
    std::set<std::string> tilesetImages;
};
World world;
PendingMinimap pending;

void installRecordingWorld() {
    players.clear();
    players.add(remotePlayer);
    globalNpcs.clear();
    globalNpcs.add(npcA);
    levels.clear();
    levels.add(level1);
    maps.clear();
    maps.add(map1);
    level1Npcs.clear();
    level1Npcs.add(npcB);
    level1Npcs.add(npcC);
    map1Npcs.clear();
    aniUsers.clear();
    aniUsers.add(aniUserA);
    aniUsers.add(aniUserB);
    canvases.clear();
    canvases.add(canvas1);
    canvases.add(canvas2);
    pending = PendingMinimap{str(world.pendingImage), "pending.txt", 3.5, 7};

    ImageHooks& image = imageHooks();
    image.forgetCachedImage = [](const TString& key) {
        record("forgetCachedImage " + bytes(key));
        return true;
    };
    image.dropTexture = [](const TString& name) { record("dropTexture " + bytes(name)); };
    image.dropFontsOfFile = [](const TString& name) { record("dropFontsOfFile " + bytes(name)); };

    AnimationHooks& ani = animationHooks();
    ani.findani = [](const TString& name) {
        record("findani " + bytes(name));
        return name == "walk" ? walkAni : nullptr;
    };
    ani.setAnimationFileName = [](TKelnoAni*, const TString& name) { record("aniFile " + bytes(name)); };
    ani.loadAnimation = [](const TString& name, bool reload) {
        record("loadAnimation " + bytes(name) + (reload ? " reload" : ""));
    };
    ani.getAnimationUsers = [](TKelnoAni*) { return &aniUsers; };
    ani.reloadAnimation = [](TKelnoVar* object) { record("reloadAnimation " + nameOf(object)); };
    ani.getParamOrAttr = [](TKelnoVar* object, int kind, int n) {
        return object == local && kind == 0 && n == 1 ? str(world.localAttr1) : TString();
    };
    ani.updateBSPPosition = [](TKelnoVar* object) { record("updateBSPPosition " + nameOf(object)); };

    ActorHooks& actors = actorHooks();
    actors.playerHeadImage = [](TKelnoVar* player) {
        return str(player == local ? world.localHead : world.remoteHead);
    };
    actors.playerId = [](TKelnoVar* player) { return player == local ? 1 : 7; };
    actors.npcImage = [](TKelnoVar* npc) {
        return str(npc == npcA ? world.npcAImage : npc == npcB ? world.npcBImage : world.npcCImage);
    };
    actors.npcList = [] { return &globalNpcs; };

    FileEventHooks& events = fileEventHooks();
    events.universePlayers = [] { return &players; };
    events.playerChanges = [](TKelnoVar* player, int32_t id) {
        record("onPlayerChanges " + nameOf(player) + " " + std::to_string(id));
    };
    events.levelFileUpdated = [](const TString& name) { record("onLevelFileUpdated " + bytes(name)); };

    hostHooks().fileUpdated = [](const TString& name) { record("host " + bytes(name)); };
    hostHooks().reloadTranslationFile = [](const TString& name) {
        record("reloadTranslation " + bytes(name));
    };

    LevelHooks& level = levelHooks();
    level.localPlayer = [] { return world.hasLocalPlayer ? local : nullptr; };
    level.redrawTilesUsingImage = [](TKelnoVar* player, const TString& name) {
        record("redrawTiles " + nameOf(player) + " " + bytes(name));
    };
    level.getTilesetImage = [] { return str(world.tileset); };
    level.clearTilesetImage = [] {
        record("clearTileset");
        world.tileset.clear();
    };
    level.isTilesetImage = [](const TString& name) { return world.tilesetImages.count(bytes(name)) > 0; };
    level.updateTileset = [] { record("updateTileset"); };
    level.loadMap = [](TKelnoVar* player, const TString& name, bool reload) {
        record("loadMap " + nameOf(player) + " " + bytes(name) + (reload ? " reload" : ""));
    };
    level.getCurrentMap = [](TKelnoVar*) { return map1; };
    level.getLevelFileName = [](TServerLevel* l) { return l == map1 ? str(world.mapFile) : TString(); };
    level.releaseMapCells = [](TServerLevel* map) { record("releaseMapCells " + nameOf(map)); };
    level.rebuildMapCells = [](TServerLevel* map) { record("rebuildMapCells " + nameOf(map)); };
    level.getMinimapImage = [](TKelnoVar*) { return str(world.minimapImage); };
    level.getMinimapTextFile = [](TKelnoVar*) { return TString("minimap.txt"); };
    level.reloadMinimap = [](TKelnoVar* player, const TString& image, const TString& text) {
        record("reloadMinimap " + nameOf(player) + " " + bytes(image) + " " + bytes(text));
    };
    level.getPendingMinimap = [] { return &pending; };
    level.setMinimap = [](TKelnoVar* player, const TString& image, const TString& text, double x, double y) {
        record("setMinimap " + nameOf(player) + " " + bytes(image) + " " + bytes(text) + " " +
               bytes(TString(x)) + " " + bytes(TString(y)) + " pending now '" + bytes(pending.image) + "'");
    };
    level.getLevelList = [] { return &levels; };
    level.getMapList = [] { return &maps; };
    level.getLevelNpcs = [](TServerLevel* l) { return l == level1 ? &level1Npcs : &map1Npcs; };
    level.reloadTileDefinitions = [](const TString& name) { record("reloadTileDefinitions " + bytes(name)); };

    GuiHooks& gui = guiHooks();
    gui.reloadStyleFile = [](const TString& name) { record("reloadStyleFile " + bytes(name)); };
    gui.getCanvasList = [] { return &canvases; };
    gui.onFileDownloaded = [](GuiCanvas* canvas, const TString& name) {
        record("onFileDownloaded " + nameOf(canvas) + " " + bytes(name));
        return false;
    };

    SoundHooks& sound = soundHooks();
    sound.getMusicFileName = [] { return str(world.music); };
    sound.reloadSound = [](const TString& name) { record("reloadSound " + bytes(name)); };
}

void resetEveryHook() {
    resetFileUpdateHooks();
    resetActorHooks();
    resetFileEventHooks();
    resetHostHooks();
    resetNetworkHooks();
}

// A world where every object is made from the file `lower`: every refresh step has work.
World worldUsing(const std::string& lower) {
    World w;
    w.remoteHead = "";
    for (char c : lower) w.remoteHead += char(toupper(c));  // head names are compared lower-cased
    w.localHead = "khead2.png";
    w.localAttr1 = lower;
    w.npcAImage = w.remoteHead;
    w.npcBImage = "unrelated.png";
    w.npcCImage = lower;
    w.tileset = lower;
    w.music = lower;
    w.mapFile = lower;
    w.minimapImage = lower;
    w.pendingImage = lower;
    return w;
}

// A world where nothing is made from any file the cases use.
World unrelatedWorld() {
    World w;
    w.remoteHead = "head0.png";
    w.localHead = "plain.png";
    w.localAttr1 = "x.png";  // only heads named khead… or zone_head… look at attribute 1
    w.npcAImage = w.npcBImage = w.npcCImage = "unrelated.png";
    w.tileset = "pics1.png";
    w.mapFile = "world.kmap";
    w.minimapImage = "mini.png";
    return w;
}

class FileUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        userFolder = dir.file("user/");
        setDataFolders(str(dir.file("data")), str(userFolder));
        createFoldersForFile(str(userFolder + "x"));
        clearFileIndex();
        resetEveryHook();
        calls.clear();
        world = unrelatedWorld();
        installRecordingWorld();
    }
    void TearDown() override {
        clearFileIndex();
        resetEveryHook();
        setDataFolders("", "");
    }

    // Writes a user-folder file with a modification time.
    std::string file(const std::string& name, int time, const std::string& content = "bytes") {
        std::string path = dir.write("user/" + name, content);
        setFileModificationTime(str(path), time);
        return path;
    }
    std::vector<std::string> eventsRaised() const {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            if (call.rfind("onLevelFileUpdated ", 0) == 0) out.push_back(call.substr(19));
        }
        return out;
    }
    static std::string leaderFolder(const std::string& name) {
        TResourceObject* entry = findFileEntry(str(name), 1);
        return entry ? bytes(entry->folder) : "<none>";
    }
    static std::vector<std::string> alternativeFolders(const std::string& name) {
        std::vector<std::string> out;
        if (TResourceObject* entry = findFileEntry(str(name), 1)) {
            for (int i = 0; i < entry->alternativeCount(); ++i)
                out.push_back(bytes(entry->getAlternative(i)->folder));
        }
        return out;
    }

    testing_support::TempDir dir;
    std::string userFolder;
};

// --- the refresh: which steps run, and in which order --------------------------------------

struct RefreshCase {
    const char* name;
    std::string file;      // given to reloadFileDependants (below the user folder when relative)
    std::string usedName;  // what the world is made from; empty: an unrelated world
    bool hasLocalPlayer;
    std::vector<std::string> expected;  // {U} stands for the user folder
};

std::string expand(std::string text, const std::string& userFolder) {
    for (size_t at; (at = text.find("{U}")) != std::string::npos;) text.replace(at, 3, userFolder);
    return text;
}

std::string lowerText(std::string text) {
    for (char& c : text) c = char(tolower(c));
    return text;
}

TEST_F(FileUpdatesTest, TheRefreshRunsItsStepsInOrderAndOnlyWhereTheyApply) {
    const std::vector<RefreshCase> cases = {
        {"everything uses a font file",
         "{U}fonts/Deco.TTF",
         "deco.ttf",
         true,
         {"forgetCachedImage {u}fonts/deco.ttf", "dropTexture {U}fonts/Deco.TTF",
          "dropFontsOfFile {U}fonts/Deco.TTF", "reloadSound deco.ttf", "onPlayerChanges remote 7",
          "onPlayerChanges local 1", "redrawTiles local deco.ttf", "clearTileset", "updateTileset",
          "releaseMapCells map1", "rebuildMapCells map1", "reloadMinimap local deco.ttf minimap.txt",
          "setMinimap local deco.ttf pending.txt 3.5 7 pending now ''", "updateBSPPosition npcA",
          "updateBSPPosition npcC", "reloadStyleFile deco.ttf", "reloadTileDefinitions deco.ttf",
          "onFileDownloaded canvas1 deco.ttf", "onFileDownloaded canvas2 deco.ttf"}},
        {"a map and a catalogue step in at their places",
         "m_en.po",
         "m_en.po",
         true,
         {"forgetCachedImage m_en.po", "dropTexture m_en.po", "reloadSound m_en.po",
          "reloadTranslation m_en.po", "onPlayerChanges remote 7", "onPlayerChanges local 1",
          "redrawTiles local m_en.po", "clearTileset", "updateTileset", "releaseMapCells map1",
          "rebuildMapCells map1", "reloadMinimap local m_en.po minimap.txt",
          "setMinimap local m_en.po pending.txt 3.5 7 pending now ''", "updateBSPPosition npcA",
          "updateBSPPosition npcC", "reloadStyleFile m_en.po", "reloadTileDefinitions m_en.po",
          "onFileDownloaded canvas1 m_en.po", "onFileDownloaded canvas2 m_en.po"}},
        {"a map file is loaded again before the current map is rebuilt",
         "levels/W.kmap",
         "w.kmap",
         true,
         {"forgetCachedImage levels/w.kmap", "dropTexture levels/W.kmap", "reloadSound w.kmap",
          "onPlayerChanges remote 7", "onPlayerChanges local 1", "redrawTiles local w.kmap", "clearTileset",
          "updateTileset", "loadMap local w.kmap reload", "releaseMapCells map1", "rebuildMapCells map1",
          "reloadMinimap local w.kmap minimap.txt",
          "setMinimap local w.kmap pending.txt 3.5 7 pending now ''", "updateBSPPosition npcA",
          "updateBSPPosition npcC", "reloadStyleFile w.kmap", "reloadTileDefinitions w.kmap",
          "onFileDownloaded canvas1 w.kmap", "onFileDownloaded canvas2 w.kmap"}},
        {"an encoded image drops its own caches and refreshes the plain name's users",
         "{U}img/X.png.enc",
         "x.png",
         true,
         {"forgetCachedImage {u}img/x.png.enc", "dropTexture {U}img/X.png.enc", "reloadSound x.png",
          "onPlayerChanges remote 7", "onPlayerChanges local 1", "redrawTiles local x.png", "clearTileset",
          "updateTileset", "releaseMapCells map1", "rebuildMapCells map1",
          "reloadMinimap local x.png minimap.txt", "setMinimap local x.png pending.txt 3.5 7 pending now ''",
          "updateBSPPosition npcA", "updateBSPPosition npcC", "reloadStyleFile x.png",
          "reloadTileDefinitions x.png", "onFileDownloaded canvas1 x.png", "onFileDownloaded canvas2 x.png"}},
        {"an animation file refreshes images and its animation only",
         "{U}ani/Walk.kani",
         "walk.kani",
         true,
         {"forgetCachedImage {u}ani/walk.kani", "dropTexture {U}ani/Walk.kani", "findani walk",
          "aniFile {U}ani/Walk.kani", "loadAnimation walk reload", "reloadAnimation userA",
          "reloadAnimation userB"}},
        {"an animation nobody loaded ends the refresh just the same",
         "run.kani",
         "run.kani",
         true,
         {"forgetCachedImage run.kani", "dropTexture run.kani", "findani run"}},
        {"a file nothing is made from still reaches tiles, skins, tile definitions and the GUI",
         "nobody.png",
         "",
         true,
         {"forgetCachedImage nobody.png", "dropTexture nobody.png", "redrawTiles local nobody.png",
          "reloadStyleFile nobody.png", "reloadTileDefinitions nobody.png",
          "onFileDownloaded canvas1 nobody.png", "onFileDownloaded canvas2 nobody.png"}},
        {"attribute 1 counts only for heads named khead... or zone_head...",
         "x.png",
         "",
         true,
         {"forgetCachedImage x.png", "dropTexture x.png", "redrawTiles local x.png", "reloadStyleFile x.png",
          "reloadTileDefinitions x.png", "onFileDownloaded canvas1 x.png", "onFileDownloaded canvas2 x.png"}},
        {"a sound effect",
         "hit.WAV",
         "",
         true,
         {"forgetCachedImage hit.wav", "dropTexture hit.WAV", "reloadSound hit.wav",
          "redrawTiles local hit.wav", "reloadStyleFile hit.wav", "reloadTileDefinitions hit.wav",
          "onFileDownloaded canvas1 hit.wav", "onFileDownloaded canvas2 hit.wav"}},
        {"without a local player tiles are still redrawn, maps and minimaps are left",
         "w.kmap",
         "w.kmap",
         false,
         {"forgetCachedImage w.kmap", "dropTexture w.kmap", "reloadSound w.kmap", "onPlayerChanges remote 7",
          "redrawTiles null w.kmap", "clearTileset", "updateTileset", "updateBSPPosition npcA",
          "updateBSPPosition npcC", "reloadStyleFile w.kmap", "reloadTileDefinitions w.kmap",
          "onFileDownloaded canvas1 w.kmap", "onFileDownloaded canvas2 w.kmap"}},
    };
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        world = c.usedName.empty() ? unrelatedWorld() : worldUsing(c.usedName);
        world.hasLocalPlayer = c.hasLocalPlayer;
        installRecordingWorld();
        calls.clear();
        reloadFileDependants(str(expand(c.file, userFolder)));
        std::vector<std::string> expected;
        for (const std::string& line : c.expected) {
            std::string text = expand(line, userFolder);
            for (size_t at; (at = text.find("{u}")) != std::string::npos;)
                text.replace(at, 3, lowerText(userFolder));
            expected.push_back(text);
        }
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(FileUpdatesTest, ATilesetImageOfTheTileDefinitionsChoosesTheTilesetAgain) {
    world.tilesetImages = {"pics2.png"};
    reloadFileDependants("pics2.png");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "updateTileset"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "clearTileset"), 0);
    EXPECT_EQ(world.tileset, "pics1.png");
}

TEST_F(FileUpdatesTest, EveryStepCopesWithNothingInstalled) {
    resetEveryHook();
    for (const char* name :
         {"a.png", "b.kani", "c.ttf", "d_en.po", "e.kmap", "f.wav", "g.png.enc", "", ".enc"}) {
        reloadFileDependants(name);
        notifyFileUpdated(name, false);
    }
    EXPECT_TRUE(calls.empty());
}

// --- the index follows the disk ------------------------------------------------------------

TEST_F(FileUpdatesTest, ANewFileIsIndexedAndAnnouncedRelativeToTheUserFolder) {
    const std::string path = file("levels/new.nw", 1000);
    ASSERT_EQ(findFileEntry("new.nw", 1), nullptr);
    notifyFileUpdated(str(path), false);

    EXPECT_EQ(leaderFolder("new.nw"), userFolder + "levels/");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "host " + path) << "the host hears first, with the name as given";
    EXPECT_EQ(calls.back(), "onLevelFileUpdated levels/new.nw");
    EXPECT_GT(getFileNameCacheSaveTime(), 0.0) << "a cache save is scheduled";
}

TEST_F(FileUpdatesTest, KnownFilesKeepTheirEntryUnknownOnesAreLookedAtAgain) {
    const std::string path = file("t.txt", 100);
    notifyFileUpdated(str(path), false);
    setFileModificationTime(str(path), 500);

    notifyFileUpdated(str(path), true);
    EXPECT_EQ(findFileEntry("t.txt", 1)->modTime, 100u) << "known: the entry stays as it is";
    notifyFileUpdated(str(path), false);
    EXPECT_EQ(findFileEntry("t.txt", 1)->modTime, 500u);
    EXPECT_TRUE(alternativeFolders("t.txt").empty()) << "registered again, not a second time";

    const std::string late = file("late.txt", 200);
    notifyFileUpdated(str(late), true);
    EXPECT_EQ(leaderFolder("late.txt"), userFolder) << "known, but without an entry: looked up on disk";
}

TEST_F(FileUpdatesTest, ADeletedFileLeavesTheIndexAndItsNewestLocatedAlternativeLeads) {
    const std::string a = file("a/x.png", 100);
    const std::string b = file("b/x.png", 300);
    const std::string c = file("c/x.png", 200);
    for (const std::string& path : {a, b, c}) notifyFileUpdated(str(path), false);
    ASSERT_EQ(leaderFolder("x.png"), userFolder + "b/");
    ASSERT_EQ(alternativeFolders("x.png"), (std::vector<std::string>{userFolder + "c/", userFolder + "a/"}));

    removeFile(str(b));
    calls.clear();
    notifyFileUpdated(str(b), false);
    EXPECT_EQ(leaderFolder("x.png"), userFolder + "c/");
    EXPECT_EQ(alternativeFolders("x.png"), std::vector<std::string>{userFolder + "a/"});
    EXPECT_EQ(findEntryByFullPath(str(b)), nullptr);
    EXPECT_EQ(eventsRaised(), std::vector<std::string>{"b/x.png"}) << "users hear of the deletion too";
}

TEST_F(FileUpdatesTest, AnEntryThatIsAnAlternativeIsRegisteredAgainOnce) {
    const std::string a = file("a/y.txt", 100);
    const std::string b = file("b/y.txt", 200);
    const std::string c = file("c/y.txt", 300);
    for (const std::string& path : {a, b, c}) notifyFileUpdated(str(path), false);
    setFileModificationTime(str(a), 400);
    notifyFileUpdated(str(a), false);
    EXPECT_EQ(leaderFolder("y.txt"), userFolder + "a/");
    EXPECT_EQ(alternativeFolders("y.txt"), (std::vector<std::string>{userFolder + "c/", userFolder + "b/"}));

    setFileModificationTime(str(b), 50);
    notifyFileUpdated(str(b), false);
    EXPECT_EQ(alternativeFolders("y.txt"), (std::vector<std::string>{userFolder + "c/", userFolder + "b/"}));
}

TEST_F(FileUpdatesTest, AnAlternativeWhosePrimaryVanishedTakesItsPlace) {
    for (bool known : {false, true}) {
        SCOPED_TRACE(known ? "known" : "looked at again");
        clearFileIndex();
        const std::string a = file("a/z.png", 100);
        const std::string b = file("b/z.png", 200);
        notifyFileUpdated(str(a), false);
        notifyFileUpdated(str(b), false);
        ASSERT_EQ(leaderFolder("z.png"), userFolder + "b/");

        removeFile(str(b));  // gone without a notification
        notifyFileUpdated(str(a), known);
        EXPECT_EQ(leaderFolder("z.png"), userFolder + "a/");
        EXPECT_TRUE(alternativeFolders("z.png").empty());
        EXPECT_EQ(findEntryByFullPath(str(b)), nullptr);
    }
}

TEST_F(FileUpdatesTest, AFileFetchedByUrlIsIndexedUnderWebfilesAndAnnouncedByItsUrl) {
    const std::string url = "http://example.com/pics/Cat.png";
    const std::string stored = "webfiles/" + bytes(percentEscapeFileName(str(url)));
    file(stored, 100, "cat");
    notifyFileUpdated(str(url), false);

    TResourceObject* entry = findFileEntry(str(url), 1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(bytes(entry->getPath()), userFolder + stored);
    EXPECT_EQ(calls.front(), "host " + url);
    EXPECT_EQ(eventsRaised(), std::vector<std::string>{url});
}

void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : members) {
        zip_fileinfo info = {};
        info.tmz_date = {0, 0, 12, 1, 5, 2020};
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        zipWriteInFileInZip(zip, content.data(), unsigned(content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

TEST_F(FileUpdatesTest, AChangedArchiveListsItsMembersAgainAndAnnouncesEachBeforeItself) {
    const std::string zip = dir.file("user/packs/pack.zip");
    createFoldersForFile(str(zip));
    writeZip(zip, {{"m1.png", "one"}, {"sub/m2.txt", "two"}});
    notifyFileUpdated(str(zip), false);
    EXPECT_EQ(eventsRaised(), (std::vector<std::string>{"packs/pack.zip/m1.png", "packs/pack.zip/sub/m2.txt",
                                                        "packs/pack.zip"}));
    TResourceObject* m1 = findFileEntry("m1.png", 1);
    ASSERT_TRUE(m1);
    EXPECT_EQ(bytes(m1->folder), userFolder + "packs/pack.zip/");

    writeZip(zip, {{"m1.png", "one"}, {"sub/m2.txt", "two"}, {"m3.png", "three"}});
    setFileModificationTime(str(zip), 2000000000);
    calls.clear();
    notifyFileUpdated(str(zip), false);
    EXPECT_EQ(eventsRaised(), (std::vector<std::string>{"packs/pack.zip/m1.png", "packs/pack.zip/sub/m2.txt",
                                                        "packs/pack.zip/m3.png", "packs/pack.zip"}));
    EXPECT_EQ(findFileEntry("m1.png", 1), m1) << "a member listed again keeps its entry";
    ASSERT_TRUE(findFileEntry("m3.png", 1));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "dropTexture " + userFolder + "packs/pack.zip/m3.png"),
              1)
        << "the members' users are refreshed";
}

TEST_F(FileUpdatesTest, AMemberLeadingOverAnAlternativeIsNotDroppedForLackOfADiskFile) {
    const std::string zip = dir.file("user/packs/art.zip");
    createFoldersForFile(str(zip));
    writeZip(zip, {{"logo.png", "zipped"}});
    setFileModificationTime(str(zip), 100);
    notifyFileUpdated(str(zip), false);
    const std::string loose = file("img/logo.png", 100);  // older than the member (2020)
    notifyFileUpdated(str(loose), false);
    TResourceObject* leader = findFileEntry("logo.png", 1);
    ASSERT_TRUE(leader);
    ASSERT_TRUE(leader->isArchiveMember());

    notifyFileUpdated(str(loose), false);
    EXPECT_EQ(findFileEntry("logo.png", 1), leader);
    EXPECT_EQ(alternativeFolders("logo.png"), std::vector<std::string>{userFolder + "img/"});
}

// --- detaching alternatives ----------------------------------------------------------------

TEST_F(FileUpdatesTest, DetachingAlternativesHandsTheLeadToTheFirst) {
    const std::string a = file("a/q.png", 300);
    const std::string b = file("b/q.png", 200);
    notifyFileUpdated(str(a), false);
    notifyFileUpdated(str(b), false);
    TResourceObject* primary = findFileEntry("q.png", 1);
    TResourceObject* second = primary->getAlternative(0);
    detachAlternatives(primary);
    EXPECT_EQ(primary->alternatives, nullptr);
    EXPECT_EQ(second->owner, nullptr);
    EXPECT_TRUE(fileIndex().contains(second));
    fileIndex().remove(primary);
    delete primary;
    EXPECT_EQ(findFileEntry("q.png", 1), second);

    const std::string c = file("c/r.png", 300);
    const std::string d = file("d/r.png", 200);
    const std::string e = file("e/r.png", 100);
    for (const std::string& path : {c, d, e}) notifyFileUpdated(str(path), false);
    primary = findFileEntry("r.png", 1);
    TResourceObject* first = primary->getAlternative(0);
    detachAlternatives(primary);
    EXPECT_EQ(primary->alternatives, nullptr);
    EXPECT_EQ(first->owner, nullptr);
    EXPECT_EQ(primary->owner, first) << "with more alternatives the old primary joins the new one's list";
    EXPECT_EQ(first->alternativeCount(), 2);
    fileIndex().remove(primary);  // the caller's part: the old primary leaves the table
    EXPECT_EQ(findFileEntry("r.png", 1), first);
}

}  // namespace
