// The private-message window and the script editor drawn on the software panel in a real font:
// a conversation view with two messages (one holding an address), an input with typed text and
// a history view with its two coloured headers; and an editor with syntax colouring over a
// script. The pictures are written as pm_window.png and script_colours.png under
// $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/settings/LoginInfo.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/images/TBitmap.h"
#include "richtext/GuiMLTextEditCtrl.h"
#include "richtext/GuiPMCtrl.h"
#include "richtext/PMFormatting.h"
#include "richtext/THTMLLayout.h"
#include "richtext/tests/MLTextTestSupport.h"
#include "richtext/tests/SceneSupport.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/graphics/GlesFixture.h"

namespace pm_scene_test {
namespace {

using namespace mltext_test;

constexpr int kWidth = 320, kHeight = 240;
constexpr ColorI kForm{236, 232, 214, 255};
constexpr ColorI kBody{40, 40, 40, 255};
constexpr ColorI kLink{0, 70, 230, 255};
constexpr ColorI kSmile{250, 210, 0, 255};
// The editor's four token colours, from its profile.
constexpr ColorI kTextColour{0, 140, 0, 255};      // fontColorLink: texts
constexpr ColorI kNumberColour{200, 0, 200, 255};  // fontColorLinkHL: numbers
constexpr ColorI kWordColour{0, 0, 220, 255};      // fontColorSEL: words
constexpr ColorI kKeywordColour{220, 0, 0, 255};   // fontColorHL: keywords

bool near(ColorI a, ColorI b, int tolerance = 60) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

template <class View>
class Scene : public MLTextFixture<View> {
protected:
    Scene() {
        GuiControlProfile* p = this->profile;
        p->fontType = "DejaVu Sans";
        p->fontSize = 12;
        p->fontColors[0] = kBody;
        p->fontColors[4] = kLink;
        p->fontColors[5] = kLink;
        this->form->setProfile(this->fillProfile("PMSceneFormProfile", kForm.r, kForm.g, kForm.b));
    }
    // Draws the form and writes the picture; counts pixels near each colour.
    std::vector<int> drawAndCount(const char* png, const std::vector<ColorI>& colours) {
        TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
        scene_support::drawForm(*this->form, panel, kWidth, kHeight);
        std::vector<int> counts(colours.size());
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const ColorI c = scene_support::panelPixel(panel, x, y);
                for (size_t i = 0; i < colours.size(); ++i) counts[i] += near(c, colours[i]) ? 1 : 0;
            }
        }
        testing_support::writePanelPng(png, panel, kWidth, kHeight);
        return counts;
    }

private:
    scene_support::RealFonts realFonts_;
};

TString waiting(std::initializer_list<const char*> lines) {
    TStringList list;
    for (const char* line : lines) list.add(TString(line));
    return list.joinTokens();
}

class PMWindowScene : public Scene<GuiPMCtrl> {};

TEST_F(PMWindowScene, ConversationInputAndHistory) {
    // The user's own player and a sender; the history goes to a user folder of the test's own.
    // A data folder holding the smiley table and its yellow image, indexed.
    testing_support::TempDir folders;
    const TString savedBase = getBaseFolder(), savedUser = getUserFolder();
    const std::string data = folders.path() + "/data/", userFolder = folders.path() + "/user/";
    createFoldersForFile(testing_support::str(data + "x"));
    createFoldersForFile(testing_support::str(userFolder + "x"));
    const std::string table = ":),smile.png\n";
    saveBytesToFile(testing_support::str(data + "smiliesdef.txt"), table.data(), int(table.size()), 0);
    TBitmap smile(12, 12, false, 3);
    ASSERT_NE(smile.data, nullptr);
    for (int i = 0; i < 12 * 12; ++i) {
        uint8_t* p = smile.data + smile.levelOffsets[0] + i * 4;
        p[0] = kSmile.r;
        p[1] = kSmile.g;
        p[2] = kSmile.b;
        p[3] = 255;
    }
    ASSERT_TRUE(smile.save(testing_support::str(data + "smile.png")));
    setDataFolders(testing_support::str(data), testing_support::str(userFolder));
    clearFileIndex();
    scanFolderStructure();
    TServerPlayer local(3);
    local.nick = "Me";
    world.setLocalPlayer(&local);
    testing_support::ScopedLocalPlayers locals(&local);
    resetLoginInfo();
    setLoginAccountName("me");
    richtext::resetSmileyTable();
    TServerPlayer ann(7);
    ann.account = "ann";
    ann.nick = "Ann";
    ann.isNPC = true;  // no "onPlayerChanges" to a universe that catches nothing
    ann.pmText = waiting({"Hello there :)", "see www.kelno.org.<img src=http://example.org/x.png>"});
    // Neither the smiley (indexed) nor the address's image is asked for.
    struct Requests final : public GameServer {
        void requestFile(const TString& name) override { asked.push_back(testing_support::bytes(name)); }
        std::vector<std::string> asked;
    } requests;
    ScopedSeam<GameServer> server{requests};
    scroll->resize({10, 10}, {300, 70});
    control->resize({0, 0}, {290, 20});
    control->showPM(&ann);
    EXPECT_TRUE(ann.pmText.isEmpty());

    auto* input = new GuiPMEditCtrl(TString("input"));
    input->setProfile(profile);
    input->resize({10, 90}, {300, 24});
    input->setText("Fine, thanks", 12);
    form->addObject(input);

    auto* history = new GuiPMHistoryCtrl(TString("history"));
    history->setProfile(profile);
    history->resize({10, 124}, {300, 100});
    form->addObject(history);
    ann.savePMToHistory("Opposite", waiting({"Hello there!"}));
    ann.savePMToHistory("You", waiting({"Fine, thanks"}));
    history->showHistory(&ann);
    frame();

    const std::vector<int> counts =
        drawAndCount("pm_window", {kLink, {255, 0, 255, 255}, {255, 0, 0, 255}, kBody, kSmile});
    EXPECT_GT(counts[0], 20) << "the address's link";
    EXPECT_GT(counts[1], 20) << "the pink own header";
    EXPECT_GT(counts[2], 20) << "the red header of the other side";
    EXPECT_GT(counts[3], 100) << "message text";
    EXPECT_GT(counts[4], 100) << "the smiley";
    for (const std::string& asked : requests.asked) {
        // The font system asks for its face first; nothing of the messages is asked for.
        EXPECT_EQ(asked.find(".png"), std::string::npos) << asked;
        EXPECT_EQ(asked.find("smilies"), std::string::npos) << asked;
    }
    int addressBoxes = 0;
    for (const THTMLBox* box = control->getLayout()->boxes; box; box = box->next)
        addressBoxes += box->image.isEmpty() ? 1 : 0;
    EXPECT_EQ(addressBoxes, 1) << "the address's image box shows nothing";
    richtext::resetSmileyTable();
    resetLoginInfo();
    world.setLocalPlayer(nullptr);
    locals.set(nullptr);
    clearImageCache();
    clearFileIndex();
    setDataFolders(savedBase, savedUser);
}

class ScriptColourScene : public Scene<GuiMLTextEditCtrl> {};

TEST_F(ScriptColourScene, TheEditorDrawsTheFourTokenColours) {
    profile->fontColors[4] = kTextColour;
    profile->fontColors[5] = kNumberColour;
    profile->fontColors[3] = kWordColour;
    profile->fontColors[1] = kKeywordColour;
    scroll->resize({10, 10}, {300, 220});
    control->resize({0, 0}, {290, 20});
    control->getLayout()->setSyntaxHighlighting(true);
    setText(
        "// opens the door\nif (playertouchsme) {\n  setimg door.png;\n  message Welcome, friend;\n"
        "  x = 12 + 0x1F;\n}\n");
    frame();
    const std::vector<int> counts =
        drawAndCount("script_colours", {kTextColour, kNumberColour, kWordColour, kKeywordColour});
    EXPECT_GT(counts[0], 20) << "texts";
    EXPECT_GT(counts[1], 10) << "numbers";
    EXPECT_GT(counts[2], 20) << "words";
    EXPECT_GT(counts[3], 5) << "keywords";
}

}  // namespace
}  // namespace pm_scene_test
