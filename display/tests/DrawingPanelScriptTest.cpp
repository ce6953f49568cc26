// A drawing panel as scripts see it: its class table, profiles and the colours operations copy,
// image files that arrive, "saveimage" confined to the script's folder, and kasm programs that
// paint a panel registered by name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/settings/ClientOptions.h"
#include "display/tests/DrawingPanelSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "gui/GuiControlProfile.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/tests/ScriptFolderFixture.h"
#include "testing/LogCapture.h"
#include "vm/tests/InterpTestSupport.h"

namespace display_script_test {
namespace {

using display_test::kClear;
using display_test::kGreen;
using display_test::kRed;
using display_test::kWhite;
using display_test::panelPixel;

// Built from pointer and length rather than as a C string, so bytes after an embedded NUL take
// part in the comparisons too.
std::string text(const TString& value) {
    return std::string(value.text(), size_t(value.length()));
}

// Reaches a panel the way a script does: an entry is looked up by name in the panel's class table,
// then read, written or called. The panels are locals of the tests, so they are gone before the
// fixture's software screen is torn down.
class DrawingPanelScript : public display_test::PanelFixture {
protected:
    // Returns a value, so it can't use ASSERT: a missing entry is reported with its name and
    // handed back as null, which read() and call() check for.
    TScriptProperty* entry(TDrawingPanel& panel, const char* name) {
        TScriptProperty* found = panel.classTable->findProperty(TString(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // A missing entry reads as "", so the comparison in the test fails as well instead of the
    // lookup crashing it.
    std::string read(TDrawingPanel& panel, const char* property) {
        TScriptProperty* e = entry(panel, property);
        return e ? text(e->readString(&panel)) : "";
    }
    // Native functions take the object in slot 0 and the script's arguments after it. The vector
    // comes by value because the panel is inserted at its front. A failed ASSERT leaves only this
    // helper; the test goes on.
    void call(TDrawingPanel& panel, const char* method, std::vector<TNativeValue> arguments) {
        TScriptProperty* e = entry(panel, method);
        ASSERT_TRUE(e && e->function) << method;
        arguments.insert(arguments.begin(), TNativeValue::ofObject(&panel));
        e->function(arguments);
    }
};

// These three wrap plain values into native ones, so that the argument lists below read like
// script calls.
TNativeValue i(int value) {
    return TNativeValue::ofInt(value);
}
TNativeValue s(const char* value) {
    return TNativeValue::ofText(TString(value));
}
TNativeValue f(double value) {
    return TNativeValue::ofNumber(value);
}

TEST_F(DrawingPanelScript, TheClassTableHasNoCreatorAndReadOnlySizes) {
    std::unique_ptr<TDrawingPanel> panel(sized(40, 30));
    EXPECT_EQ(text(panel->getObjectType()), "TDrawingPanel");
    EXPECT_EQ(text(panel->classTable->parentName), "TKelnoVar");
    EXPECT_EQ(TObjectCreator::find(TString("TDrawingPanel")), nullptr);
    const struct {
        const char* property;
        const char* value;
    } reads[] = {
        {"width", "40"}, {"height", "30"}, {"partw", "40"},     {"parth", "30"},
        {"partx", "0"},  {"party", "0"},   {"isclear", "true"}, {"useownprofile", "false"},
    };
    // Each property is read before "7" is written to it. "useownprofile" stands last because it
    // does take the write, and no other row is read after it.
    for (const auto& r : reads) {
        EXPECT_EQ(read(*panel, r.property), r.value) << r.property;
        // Only the profile entries take writes.
        entry(*panel, r.property)->writeString(panel.get(), TString("7"));
    }
    // The loop wrote "7" to both of these; the old values show that the writes were ignored.
    EXPECT_EQ(panel->width, 40);
    EXPECT_EQ(panel->partX, 0);
    // The part asks for 16 x 8 at (30, 4), but the panel is 40 wide: 30 + 16 = 46 passes the edge,
    // so the width is cut to 40 - 30 = 10 while the height of 8 fits.
    std::unique_ptr<TDrawingPanel> part(panel->createPart("p", 30, 4, 16, 8));
    EXPECT_EQ(read(*part, "partx"), "30");
    EXPECT_EQ(read(*part, "party"), "4");
    EXPECT_EQ(read(*part, "partw"), read(*part, "width"));
    EXPECT_EQ(read(*part, "parth"), read(*part, "height"));
    EXPECT_EQ(read(*part, "partw"), "10");
}

TEST_F(DrawingPanelScript, MethodsPaintAndRecord) {
    std::unique_ptr<TDrawingPanel> panel(sized(40, 30));
    // Clearing the whole panel leaves no operation behind, while "clearrectangle" below counts as
    // one.
    call(*panel, "clearall", {});
    EXPECT_EQ(panel->operationCount(), 0);
    // Folder and upper case are dropped when the name is stored: "Pics/Red.PNG" becomes "red.png",
    // which is the name the image is found under.
    call(*panel, "drawimage", {i(0), i(0), s("Pics/Red.PNG")});
    call(*panel, "drawimagerectangle", {i(20), i(0), s("green.png"), i(0), i(0), i(5), i(5)});
    // The target rectangle comes first, then the image and the source rectangle: one pixel of
    // "green.png" is stretched over 40 x 10 from y 20, so (35, 25) comes out green.
    call(*panel, "drawimagestretched", {i(0), i(20), i(40), i(10), s("green.png"), i(0), i(0), i(1), i(1)});
    call(*panel, "drawline", {i(0), i(15), i(39), i(15), f(1)});
    call(*panel, "drawcurve", {i(0), i(12), i(20), i(12), i(39), i(12), f(1)});
    call(*panel, "drawtext", {i(30), i(0), s("x")});
    call(*panel, "clearrectangle", {i(0), i(0), i(2), i(2)});
    call(*panel, "drawline", {i(0), i(0), i(0), i(0)});  // too few arguments: nothing
    // Seven are left: three images, the line, the curve, the text and the cleared rectangle.
    ASSERT_EQ(panel->operationCount(), 7);
    const auto* image = static_cast<const TPanelOperation_DrawImage*>(panel->operationAt(0));
    EXPECT_EQ(text(image->image), "red.png");
    EXPECT_EQ(panelPixel(*panel, 5, 5), kRed);
    // The cleared 2 x 2 rectangle covers pixels 0 and 1 each way, so (1, 1) is clear while the
    // rest of the red image, such as (5, 5), stays.
    EXPECT_EQ(panelPixel(*panel, 1, 1), kClear);
    EXPECT_EQ(panelPixel(*panel, 22, 2), kGreen);
    EXPECT_EQ(panelPixel(*panel, 35, 25), kGreen);
    EXPECT_EQ(panelPixel(*panel, 20, 15), kWhite);
    EXPECT_EQ(read(*panel, "isclear"), "false");
    // Widths the float cannot hold are kept at its limits; NaN strokes the thinnest line.
    call(*panel, "drawline", {i(0), i(0), i(10), i(0), f(1e300)});
    call(*panel, "drawline", {i(0), i(0), i(10), i(0), f(std::nan(""))});
    // The seven operations from above hold indices 0 to 6, so the first of the two new lines is at
    // 7. In C++ converting a double beyond the float's range is undefined, hence the limit before
    // the conversion.
    const auto* wide = static_cast<const TPanelOperation_DrawLine*>(panel->operationAt(7));
    EXPECT_EQ(wide->lineWidth, FLT_MAX);
}

// Lines are drawn at y 0, 1 and 2 under three different looks, and the operations between them are
// inspected by index: lines at 0, 2 and 4, texts at 1 and 3. Adding a draw call in between shifts
// the indices.
TEST_F(DrawingPanelScript, ProfilesPrivateCopiesAndTheColoursOperationsKeep) {
    std::unique_ptr<TDrawingPanel> panel(sized(40, 30));
    // The panel only refers to this profile; the test owns it and deletes it at the end.
    auto* shared = new GuiControlProfile(TString("PanelLook"));
    shared->fontColors[0] = {255, 0, 0, 255};
    shared->fontType = "Arial";
    shared->fontSize = 12;
    shared->fontStyle = "b";
    shared->textshadow = true;
    shared->shadowOffset = {2, 3};
    shared->shadowColor = {1, 2, 3, 4};

    // Without a profile: white lines, the preferences' font.
    panel->drawLine(0, 0, 39, 0, 1);
    panel->drawText(0, 10, "a");
    const auto* defaultText = static_cast<const TPanelOperation_DrawText*>(panel->operationAt(1));
    EXPECT_EQ(text(defaultText->fontName), text(clientOptions().defaultFontName));
    EXPECT_EQ(defaultText->fontSize, clientOptions().defaultFontSize);
    EXPECT_FALSE(defaultText->shadow);
    EXPECT_EQ(panelPixel(*panel, 5, 0), kWhite);

    // Writing something else than a profile changes nothing.
    TKelnoVar notAProfile(TString("x"));
    // The entry accepts any script object, so the kind has to be checked when it is written; a
    // plain variable leaves the profile null.
    entry(*panel, "profile")->writeObject(panel.get(), &notAProfile);
    EXPECT_EQ(panel->getProfile(), nullptr);
    entry(*panel, "profile")->writeObject(panel.get(), shared);
    EXPECT_EQ(panel->getProfile(), shared);

    panel->drawLine(0, 1, 39, 1, 1);
    panel->drawText(0, 10, "b");
    const auto* styled = static_cast<const TPanelOperation_DrawText*>(panel->operationAt(3));
    EXPECT_EQ(text(styled->fontName), "Arial");
    EXPECT_EQ(styled->fontSize, 12);
    EXPECT_EQ(text(styled->fontStyle), "b");
    EXPECT_TRUE(styled->shadow);
    EXPECT_EQ(styled->shadowOffset.x, 2);
    EXPECT_EQ(styled->shadowColour.b, 3);

    // A private copy: made once, starts as the shared one, drops back to it.
    entry(*panel, "useownprofile")->writeString(panel.get(), TString("1"));
    GuiControlProfile* own = panel->getProfile();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->fontColors[0].r, 255);
    EXPECT_EQ(text(own->fontStyle), "b");
    // Switching it on a second time must keep the same copy, or a script's changes to it would be
    // lost.
    panel->setUseOwnProfile(true);
    EXPECT_EQ(panel->getProfile(), own);
    EXPECT_EQ(read(*panel, "useownprofile"), "true");
    own->fontColors[0] = {0, 255, 0, 255};
    panel->drawLine(0, 2, 39, 2, 1);
    // The green went into the copy only, so the copy doesn't share its colours with the profile it
    // came from.
    EXPECT_EQ(shared->fontColors[0].g, 0);
    panel->setUseOwnProfile(false);
    EXPECT_EQ(panel->getProfile(), shared);
    // Setting a profile drops the private copy too.
    panel->setUseOwnProfile(true);
    panel->setProfile(shared);
    // Even setting the very profile the copy was made from discards the copy.
    EXPECT_EQ(panel->ownProfile, nullptr);

    // Recorded operations keep the colours they copied, through a replay.
    shared->fontColors[0] = {0, 0, 255, 255};
    panel->replay();
    EXPECT_EQ(panelPixel(*panel, 5, 0), kWhite);
    EXPECT_EQ(panelPixel(*panel, 5, 1), kRed);
    EXPECT_EQ(panelPixel(*panel, 5, 2), kGreen);
    // The panel still points at the shared profile, so it has to go first.
    panel.reset();
    delete shared;
}

TEST_F(DrawingPanelScript, ArrivingFilesRepaintOnlyPanelsThatUseThem) {
    RecordingPanel recorder;
    // A panel takes the kind of port that the current drawing panel gives, so the first one
    // records its calls and the second has real pixels. The recorder is declared before the panel
    // made from it and so outlives it.
    setCurrentDrawingPanel(&recorder);
    std::unique_ptr<TDrawingPanel> recorded(sized(40, 30));
    setCurrentDrawingPanel(&screen);
    std::unique_ptr<TDrawingPanel> panel(sized(40, 30));
    for (TDrawingPanel* p : {recorded.get(), panel.get()}) {
        p->drawImage(0, 0, "Downloads/A.png");
        p->drawLine(0, 20, 39, 20, 1);
    }
    // The image doesn't exist yet, so the operation is recorded but paints nothing.
    EXPECT_EQ(panelPixel(*panel, 5, 5), kClear);
    images.add("a.png", testing_support::MemoryBitmaps::solid(10, 10, kRed));
    // Without this the cache could still answer for "a.png" from the failed lookup above.
    clearImageCache();

    auto* port = dynamic_cast<RecordingPanel*>(recorded->getPort());
    ASSERT_NE(port, nullptr);
    // Forgets the first painting, so that the counts below are those of the repaint alone.
    port->calls.clear();
    const uint64_t count = recorded->getChangeCount();
    EXPECT_FALSE(recorded->onFileDownloaded("b.png"));
    EXPECT_FALSE(recorded->onFileDownloaded("A.png"));  // names compare as stored
    EXPECT_TRUE(port->calls.empty());
    EXPECT_EQ(recorded->getChangeCount(), count);
    EXPECT_TRUE(recorded->onFileDownloaded("a.png"));
    // The repaint replays the whole record, the line included, and each operation once.
    EXPECT_EQ(port->callsOf("drawImage").size(), 1u);
    EXPECT_EQ(port->callsOf("drawLine").size(), 1u);

    EXPECT_TRUE(panel->onFileDownloaded("a.png"));
    EXPECT_EQ(panelPixel(*panel, 5, 5), kRed);
    EXPECT_EQ(panelPixel(*panel, 5, 20), kWhite);
}

// --- saving -------------------------------------------------------------------------------------------

class DrawingPanelSave : public script_testing::ScriptFolderFixture {
protected:
    // The base class here provides the script folder rather than a screen, so the software screen
    // that gives panels their pixels is a member.
    display_test::SoftwareScreen software;
    testing_support::LogCapture log;
};

// An empty file counts as missing, so a save that merely creates the file doesn't pass.
bool fileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

TEST_F(DrawingPanelSave, SavesOnlyInsideTheScriptsFolder) {
    std::unique_ptr<TDrawingPanel> panel(display_test::sizedPanel(20, 10));
    panel->drawLine(0, 5, 19, 5, 1);
    const struct {
        const char* name;
        const char* written;  // below the private folder, or "" for nothing
    } cases[] = {
        {"shot.png", "shot.png"},
        {"pics/Shot.JPEG", "pics/Shot.JPEG"},
        {"../shot.png", ""},
        {"shot.gif", ""},
        {"", ""},
        {"a\x01.png", ""},
    };
    // Rows with an empty second column are expected to write nothing; the loop only makes sure
    // that the call returns, and the checks after it look for stray files.
    for (const auto& c : cases) {
        panel->saveImage(c.name);
        if (*c.written) {
            EXPECT_TRUE(fileExists(privatePath(c.written))) << c.name;
        }
    }
    EXPECT_FALSE(fileExists(user.file("shot.png")));
    EXPECT_FALSE(fileExists(privatePath("shot.gif")));
    // A refused name is turned down silently, unlike a save that fails while writing.
    EXPECT_TRUE(log.texts("files").empty());

    // A part saves its own area.
    std::unique_ptr<TDrawingPanel> part(panel->createPart("p", 2, 0, 4, 10));
    EXPECT_TRUE(part->saveImageTo(TString(privatePath("part.png").c_str())));
}

TEST_F(DrawingPanelSave, AFailedSaveLogsOneFilesLine) {
    // A file where the folder should be.
    user.write("scriptfiles/a%046b/shots", "x");
    std::unique_ptr<TDrawingPanel> panel(display_test::sizedPanel(20, 10));
    panel->drawLine(0, 5, 19, 5, 1);
    // "shots" is a regular file, so no folder of that name can be made for the image and the save
    // has to fail.
    panel->saveImage("shots/a.png");
    EXPECT_EQ(log.texts("files").size(), 1u);

    log.clear();
    // Never given a size, this panel has no port and so no pixels to save: the call returns false,
    // logs one line and leaves no file.
    TDrawingPanel portless(TString("none"), false);
    EXPECT_FALSE(portless.saveImageTo(TString(privatePath("none.png").c_str())));
    EXPECT_EQ(log.texts("files").size(), 1u);
    EXPECT_FALSE(fileExists(privatePath("none.png")));
}

// --- kasm programs ----------------------------------------------------------------------------------------

// A panel registered by name ("icon"), as the controls give theirs to scripts, painted by a program.
class DrawingPanelKasm : public vm_test::InterpFixture {
protected:
    DrawingPanelKasm() {
        // Made in the constructor's body, when the software screen member is already current, so
        // the panel gets a software port.
        panel = display_test::sizedPanel(32, 32, "icon");
        // Puts the panel where the program's name lookup finds it under "icon".
        world.universe()->addObject(panel);
    }
    // The arguments are pushed last first.
    static std::string call(const char* method, const std::string& argumentPushes = "") {
        // One complete call: "mark" starts the argument list, the pushes fill it, name and "obj"
        // put the panel on the stack, and "pop" drops the result so that calls can be strung
        // together.
        return "mark\n" + argumentPushes + "name \"icon\"\nobj\ncallm \"" + method + "\"\npop\n";
    }

    display_test::SoftwareScreen software;
    TDrawingPanel* panel = nullptr;
};

TEST_F(DrawingPanelKasm, AProgramPaintsAPanelByName) {
    // Read each list backwards: "red.png", 2, 2 is drawimage(2, 2, "red.png"), and the line's 1,
    // 30, 31, 30, 0 runs from (0, 30) to (31, 30) with width 1.
    const std::string program =
        call("clearall") + call("drawimage", "pushs \"red.png\"\npushn 2\npushn 2\n") +
        call("drawline", "pushn 1\npushn 30\npushn 31\npushn 30\npushn 0\n") +
        call("drawtext", "pushs \"Hi\"\npushn 0\npushn 14\n") +
        call("clearrectangle", "pushn 4\npushn 4\npushn 2\npushn 2\n") + "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    // Image, line, text and cleared rectangle; "clearall" adds none.
    EXPECT_EQ(panel->operationCount(), 4);
    // The image covers 2 to 11 each way and the cleared rectangle 2 to 5, so (8, 8) is still red
    // and (3, 3) is clear again.
    EXPECT_EQ(panelPixel(*panel, 8, 8), kRed);
    EXPECT_EQ(panelPixel(*panel, 3, 3), kClear);
    EXPECT_EQ(panelPixel(*panel, 10, 30), kWhite);
    EXPECT_FALSE(panel->isClear);
}

}  // namespace
}  // namespace display_script_test
