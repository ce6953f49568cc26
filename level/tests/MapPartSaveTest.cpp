// Saving a map's part pictures: what the parts are made as (24-bit panels) is what is written,
// the file reads back as a part with the same pixels, and only names inside the user folder's
// maps/parts/ are written (the names come from the kmap).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "level/TServerLevel.h"
#include "testing/LogCapture.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

namespace map_part_save_test {
namespace {

class MapPartSave : public ::testing::Test {
protected:
    MapPartSave() : savedOptions_(clientOptions()), base_(getBaseFolder()), user_(getUserFolder()) {
        setDataFolders(TString(folder.path().c_str()), TString(folder.path().c_str()));
        clientOptions().automapping = true;
        setCurrentDrawingPanel(&screen);
        map = new TServerLevel(TString("world.kmap"));
        map->isMap = true;
        map->mapWidth = 2;
        map->mapHeight = 1;
        map->mapPartsEnabled = true;
        map->mapParts = new TList();
        mapList().add(map);
    }
    ~MapPartSave() override {
        clearLevelLists();
        setCurrentDrawingPanel(nullptr);
        setDataFolders(base_, user_);
    }

    MapPartRecord* addPart(const std::string& fileName) {
        auto* record = new MapPartRecord();
        record->fileName = TString(fileName.c_str());
        map->mapParts->add(record);
        return record;
    }
    std::string partsFile(const std::string& name) const { return folder.path() + "maps/parts/" + name; }

    // Pixel (x, y) of a part panel as 0xRRGGBB, whatever its pixel size.
    static uint32_t pixelOf(TPanelInterface* part, int x, int y) {
        auto* panel = dynamic_cast<TDrawingPanelPort*>(part);
        if (!panel || !panel->getPixels()) return 0xdeadbeef;
        const uint8_t* p = panel->getPixels() + y * panel->getPitch() + x * panel->bytesPerPixel;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    static void paint(TPanelInterface* part, int x, int y, const uint8_t rgb[3]) {
        drawPixelsOnPanel(dynamic_cast<TDrawingPanelPort*>(part), x, y, 1, 1, 0, 0, 1, 1, rgb, 24, 3);
    }

    testing_support::TempDir folder;
    testing_support::LogCapture log;
    TDrawingPanelPixelBuffer screen{nullptr, 64, 64, 1, 0};
    TServerLevel* map = nullptr;

private:
    ScopedValue<ClientOptions> savedOptions_;
    TString base_;
    TString user_;
};

TEST_F(MapPartSave, APaintedPartIsSavedAndReadsBackWithItsPixels) {
    MapPartRecord* record = addPart(partsFile("world_0_0.png"));
    TPanelInterface* part = map->getMapPartImage(0, 0, false);
    ASSERT_NE(part, nullptr);
    // Parts are 24-bit panels: this is what the save must handle.
    EXPECT_EQ(dynamic_cast<TDrawingPanelPort*>(part)->bytesPerPixel, 3);
    const uint8_t orange[3] = {250, 120, 10};
    const uint8_t teal[3] = {5, 130, 140};
    paint(part, 0, 0, orange);
    paint(part, 55, 55, teal);
    ASSERT_EQ(pixelOf(part, 0, 0), 0xfa780au);

    map->saveMapPartImage(0, 0);
    ASSERT_TRUE(folder.exists("maps/parts/world_0_0.png")) << "nothing saved";
    EXPECT_TRUE(log.texts("files").empty());

    // A second map part record of the same file loads what was written.
    MapPartRecord* copy = addPart(record->fileName.text());
    TPanelInterface* reread = map->getMapPartImage(1, 0, true);
    ASSERT_NE(reread, nullptr) << "the saved file is not read back";
    EXPECT_TRUE(copy->tried);
    EXPECT_EQ(pixelOf(reread, 0, 0), 0xfa780au);
    EXPECT_EQ(pixelOf(reread, 55, 55), 0x05828cu);
    EXPECT_EQ(pixelOf(reread, 20, 20), 0u);

    // Saving again replaces the file by a whole new one.
    const uint8_t white[3] = {255, 255, 255};
    paint(part, 0, 0, white);
    map->saveMapPartImage(0, 0);
    // The image cache keeps the first reading; the new file is read afresh.
    removeTexture(record->fileName);
    TServerLevel* again = new TServerLevel(TString("again.kmap"));
    mapList().add(again);
    again->mapParts = new TList();
    auto* third = new MapPartRecord();
    third->fileName = record->fileName;
    again->mapParts->add(third);
    EXPECT_EQ(pixelOf(again->getMapPartImage(0, 0, true), 0, 0), 0xffffffu);
}

TEST_F(MapPartSave, NamesOutsideThePartsFolderWriteNothing) {
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"up and out of the parts folder", partsFile("../../escaped.png")},
        {"another folder of the user's", folder.path() + "levels/part.png"},
        {"an absolute path elsewhere", folder.path() + "../kelno_part_elsewhere.png"},
        {"the parts folder itself", folder.path() + "maps/parts/"},
        {"a relative name", "maps/parts/part.png"},
        {"a control byte", partsFile("a\x01.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        map->releaseMapParts();
        map->mapParts = new TList();
        map->mapPartsEnabled = true;
        addPart(c.name);
        ASSERT_NE(map->getMapPartImage(0, 0, false), nullptr);
        log.clear();
        map->saveMapPartImage(0, 0);
        EXPECT_EQ(log.texts("files").size(), 1u);
        EXPECT_FALSE(testing_support::readFileBytes(c.name).size() > 0);
    }
    EXPECT_FALSE(folder.exists("escaped.png"));
    EXPECT_FALSE(folder.exists("levels/part.png"));
}

TEST_F(MapPartSave, NothingIsSavedWithoutAutomappingOrOutsideTheGrid) {
    addPart(partsFile("world_0_0.png"));
    ASSERT_NE(map->getMapPartImage(0, 0, false), nullptr);
    clientOptions().automapping = false;
    map->saveMapPartImage(0, 0);
    clientOptions().automapping = true;
    map->saveMapPartImage(1, 0);  // no record
    map->saveMapPartImage(-1, 0);
    map->saveMapPartImage(0, 1);
    EXPECT_FALSE(folder.exists("maps/parts/world_0_0.png"));
    EXPECT_TRUE(log.texts("files").empty());
}

}  // namespace
}  // namespace map_part_save_test
