// The file selection dialog made by the start script on a temporary tree: listing, choosing with
// input through the canvas, downloads and the native save mode, and the rules that keep scripts
// and typed names inside what the user picks.
#include <unistd.h>

#include <memory>

#include "base/TStringList.h"
#include "gui/shell/tests/FileSelectorSupport.h"
#include "gui/tests/StyleTestSupport.h"
#include "script/TScriptProperty.h"
#include "testing/ScopedSeam.h"

namespace file_selector_test {
namespace {

using Selector = SelectorFixture<style_testing::StyleFixture>;

std::vector<std::string> prefixesOf(const char* path) {
    std::unique_ptr<TStringList> list(getFolderPrefixes(TString(path)));
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(str(list->get(i)));
    return out;
}

TEST(FileSelectorPaths, FolderPrefixesSplitAtSlashesOnly) {
    struct Case {
        const char* path;
        std::vector<std::string> prefixes;
    } cases[] = {
        {"/a/b/c/", {"/", "/a/", "/a/b/", "/a/b/c/"}},
        {"a/b", {"a/", "a/b"}},
        {"/", {"/"}},
        {"", {}},
        {"//a", {"/", "//a"}},
        {"/a\\b/c\\", {"/", "/a\\b/", "/a\\b/c\\"}},
    };
    for (const Case& c : cases) EXPECT_EQ(prefixesOf(c.path), c.prefixes) << c.path;
}

TEST(FileSelectorPaths, ChoicesBecomeNamesInTheFolderShown) {
    for (const char* bad : {"", ".", "..", "a/b", "a\x01", "\x7f"})
        EXPECT_TRUE(isUnusableSelectorName(TString(bad)));
    for (const char* good : {"a", "..a", "a b", "a\\b", ".secret"})
        EXPECT_FALSE(isUnusableSelectorName(TString(good)));
    // Listed names whole, anything else cut to its name part, "" for what cannot be used.
    struct Case {
        const char* argument;
        bool listed;
        const char* name;
    } cases[] = {
        {"a\\b.txt", true, "a\\b.txt"},
        {"a\\b.txt", false, "b.txt"},
        {" x ", true, " x "},
        {" x ", false, "x"},
        {"../../etc/passwd", false, "passwd"},
        {"..", true, ""},
        {"dir/", false, ""},
        {"a\x02", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(getSelectorChoiceName(TString(c.argument), c.listed)), c.name)
            << c.argument << " " << c.listed;
    }
}

TEST_F(Selector, TheFirstUploadOpeningListsTheDocumentsFolder) {
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(window()->visible);
    runAs(0, "mark\ncallf \"selectFileForUpload\"\npop\n");
    EXPECT_TRUE(window()->visible);
    EXPECT_EQ(window()->getParent(), content);
    EXPECT_EQ(str(window()->getText()), "Select File");
    EXPECT_EQ(str(named<GuiButtonCtrl>("FileSelector_SelectButton")->getText()), "Select");
    EXPECT_EQ(str(fileSelectorState().folder), documents);
    // Folders first, then files, each sorted ignoring case; no dot names, no program files in
    // the documents folder, and the archive among the files.
    EXPECT_EQ(fileRows(), (std::vector<std::string>{"-1:alpha", "-1:Beta", "0:A.txt", "1:b.txt",
                                                    "2:back\\slash.txt", "3:pack.zip"}));
    for (int i = 0; i < files()->rowCount(); ++i) {
        ASSERT_NE(files()->getRow(i)->getIcon(), nullptr);
    }
    EXPECT_EQ(files()->iconWidth, 16);
    EXPECT_EQ(files()->getSelectedId(), -1);
    // Every ancestor from "/" with its index, the documents folder shown.
    const std::vector<std::string> folders = folderRows();
    const std::vector<std::string> prefixes = prefixesOf(documents.c_str());
    ASSERT_EQ(folders.size(), prefixes.size());
    for (size_t i = 0; i < folders.size(); ++i) EXPECT_EQ(folders[i], std::to_string(i) + ":" + prefixes[i]);
    EXPECT_EQ(str(folderBox()->getText()), documents);
    EXPECT_NE(folderBox()->getList()->getRow(0)->getIcon(), nullptr);
}

// Without a content control on the main canvas the window has nowhere to show: one line says so.
TEST_F(Selector, AnOpeningWithoutCanvasContentLogsALine) {
    content->removeFromParent();
    delete content;
    content = nullptr;
    this->log.clear();
    fileSelectorOpenForUpload();
    EXPECT_EQ(window()->getParent(), nullptr);
    EXPECT_EQ(this->log.texts("gui").size(), 1u);
}

// Scripts see the lists' rows as empty texts and cannot add any; the handlers still get names.
TEST_F(Selector, ScriptsReadTheRowsAsEmptyAndCannotAddAny) {
    fileSelectorOpenForUpload();
    GuiTextListEntry* row = files()->getRow(0);
    TScriptProperty* text = row->classTable->findProperty("text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(str(text->readString(row)), "");
    TScriptProperty* addRow = files()->classTable->findProperty("addRow");
    ASSERT_NE(addRow, nullptr);
    std::vector<TNativeValue> args{TNativeValue::ofObject(files()), TNativeValue::ofInt(9),
                                   TNativeValue::ofText("x")};
    EXPECT_EQ(addRow->function(args).asObject(), nullptr);
    const int rows = files()->rowCount();
    clickRow("A.txt");
    tick();
    EXPECT_EQ(str(edit()->getText()), "A.txt");
    EXPECT_EQ(files()->rowCount(), rows);
}

TEST_F(Selector, RowsFoldersAndTheUpButtonThroughTheCanvas) {
    fileSelectorOpenForUpload();
    // A file row's text goes into the edit, a folder row's does not.
    clickRow("b.txt");
    tick();
    EXPECT_EQ(str(edit()->getText()), "b.txt");
    clickRow("alpha");
    tick();
    EXPECT_EQ(str(edit()->getText()), "b.txt");
    // A double click enters the folder.
    doubleClickRow("alpha");
    tick();
    EXPECT_EQ(str(fileSelectorState().folder), documents + "alpha/");
    EXPECT_EQ(fileRows(), (std::vector<std::string>{"-1:deep", "0:inner.txt"}));
    EXPECT_EQ(str(folderBox()->getText()), documents + "alpha/");
    // Up: the parent folder.
    click("FileSelector_UpButton");
    tick();
    EXPECT_EQ(str(fileSelectorState().folder), documents);
    // Hidden names: the file list alone is filled again.
    const int64_t fills = fileSelectorState().fills;
    const std::vector<std::string> folders = folderRows();
    click("FileSelector_HiddenToggle");
    tick();
    EXPECT_EQ(fileSelectorState().fills, fills + 1);
    EXPECT_EQ(fileRows(),
              (std::vector<std::string>{"-1:.hidden", "-1:alpha", "-1:Beta", "0:.secret", "1:A.txt",
                                        "2:b.txt", "3:back\\slash.txt", "4:pack.zip"}));
    EXPECT_EQ(folderRows(), folders);
    EXPECT_TRUE(requests().empty());
}

TEST_F(Selector, UpInTheRootStaysThere) {
    fileSelectorOpenForUpload();
    for (int i = 0; i < 64 && fileSelectorState().folder != "/"; ++i) {
        click("FileSelector_UpButton");
        tick();
    }
    EXPECT_EQ(str(fileSelectorState().folder), "/");
    click("FileSelector_UpButton");
    tick();
    EXPECT_EQ(str(fileSelectorState().folder), "/");
    EXPECT_EQ(folderRows(), (std::vector<std::string>{"0:/"}));
}

// The folder box answers its own filling with a switch to the folder it shows: that fills
// nothing, so one opening and ten ticks make one fill.
TEST_F(Selector, TheFolderBoxsOwnSelectionRefillsNothing) {
    fileSelectorOpenForUpload();
    EXPECT_EQ(fileSelectorState().fills, 1);
    for (int i = 0; i < 10; ++i) {
        tick();
        this->world.universe()->tick();
    }
    EXPECT_EQ(fileSelectorState().fills, 1);
}

TEST_F(Selector, UploadChoicesTypedAndPressed) {
    fileSelectorOpenForUpload();
    // A missing name keeps the dialog open and sends nothing.
    typeName("missing.txt");
    EXPECT_EQ(str(edit()->getText()), "missing.txt");
    click("FileSelector_SelectButton");
    tick();
    EXPECT_TRUE(window()->visible);
    EXPECT_TRUE(requests().empty());
    // A folder's name enters it.
    typeName("Beta");
    click("FileSelector_SelectButton");
    tick();
    EXPECT_EQ(str(fileSelectorState().folder), documents + "Beta/");
    EXPECT_TRUE(window()->visible);
    // An existing file: the window goes, one upload of folder + name.
    typeName("x.txt");
    click("FileSelector_SelectButton");
    tick();
    EXPECT_FALSE(window()->visible);
    EXPECT_EQ(requests(), (std::vector<std::string>{"upload " + documents + "Beta/x.txt"}));
    // The next opening shows the last folder.
    fileSelectorOpenForUpload();
    EXPECT_EQ(str(fileSelectorState().folder), documents + "Beta/");
    EXPECT_TRUE(window()->visible);
}

TEST_F(Selector, AnArchiveRowIsUploadedNotEntered) {
    fileSelectorOpenForUpload();
    doubleClickRow("pack.zip");
    tick();
    EXPECT_FALSE(window()->visible);
    EXPECT_EQ(requests(), (std::vector<std::string>{"upload " + documents + "pack.zip"}));
}

TEST_F(Selector, WithoutAConnectionTheChoiceClosesAndSendsNothing) {
    Sent::connected = false;
    fileSelectorOpenForUpload();
    doubleClickRow("A.txt");
    tick();
    EXPECT_FALSE(window()->visible);
    EXPECT_TRUE(requests().empty());
}

// The choice goes to the current client's queue, and the client's next flush sends the file:
// one chunk packet (93) with the name's length + 32, the name and the file's bytes.
TEST_F(Selector, AChosenFileReachesTheServerWithTheClientsNextFlush) {
    fileSelectorOpenForUpload();
    this->log.clear();
    doubleClickRow("A.txt");
    tick();
    EXPECT_FALSE(window()->visible);
    ASSERT_EQ(client().uploads.size(), 1u);
    EXPECT_TRUE(client().packets.empty()) << "queued, not yet sent";
    client().flush();
    EXPECT_TRUE(client().uploads.empty());
    EXPECT_EQ(client().packets, (std::vector<std::pair<int, std::string>>{{93, "%A.txtbytes"}}));
    EXPECT_TRUE(this->log.texts("net").empty());
}

// A listed name is taken whole, even with a backslash; typed paths are cut to their name.
TEST_F(Selector, ListedNamesWholeTypedPathsCutToTheirName) {
    fileSelectorOpenForUpload();
    doubleClickRow("back\\slash.txt");
    tick();
    EXPECT_EQ(requests(), (std::vector<std::string>{"upload " + documents + "back\\slash.txt"}));
    fileSelectorOpenForUpload();
    runAs(2, callText("Zerazuzev_selectFileSelect", "/etc/../" + documents + "Beta/../b.txt"));
    EXPECT_EQ(requests().back(), "upload " + documents + "b.txt");
}

// Only the client's own start script switches and chooses, and only while the dialog is up.
TEST_F(Selector, OnlyTheStartScriptChoosesWhileTheDialogIsUp) {
    const std::string choose = callText("Zerazuzev_selectFileSelect", "A.txt");
    const std::string enter = callText("Zerazuzev_selectFileSetFolderByText", "/");
    // Never opened: nothing, whoever asks.
    runAs(2, choose);
    EXPECT_TRUE(requests().empty());
    fileSelectorOpenForUpload();
    // A login server's script (protection 1) and a game server's (0): nothing.
    for (int protection : {0, 1}) {
        runAs(protection, choose);
        runAs(protection, enter);
        runAs(protection, "mark\npushn 0\ncallf \"Zerazuzev_selectFileSetFolder\"\npop\n");
        runAs(protection, "mark\npushn 1\ncallf \"Zerazuzev_selectFileShowHiddenFiles\"\npop\n");
    }
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(window()->visible);
    EXPECT_EQ(str(fileSelectorState().folder), documents);
    EXPECT_FALSE(fileSelectorState().showHidden);
    // Hidden by Cancel: nothing either.
    click("FileSelector_CancelButton");
    tick();
    EXPECT_FALSE(window()->visible);
    runAs(2, choose);
    EXPECT_TRUE(requests().empty());
    // Up and asked by the client's own code: chosen.
    fileSelectorOpenForUpload();
    runAs(2, choose);
    EXPECT_EQ(requests(), (std::vector<std::string>{"upload " + documents + "A.txt"}));
}

TEST_F(Selector, DownloadsAskForTheBareNameInTheFolderShown) {
    runAs(0, callText("selectFileForDownload", "map.png"));
    EXPECT_EQ(str(window()->getText()), "Save As");
    EXPECT_EQ(str(named<GuiButtonCtrl>("FileSelector_SelectButton")->getText()), "Save");
    EXPECT_EQ(str(edit()->getText()), "map.png");
    click("FileSelector_SelectButton");
    tick();
    EXPECT_FALSE(window()->visible);
    EXPECT_EQ(requests(), (std::vector<std::string>{"download " + documents + " map.png map.png"}));

    // Names that cannot be saved under keep the dialog open; a path is cut to its name.
    struct Case {
        const char* typed;
        const char* localName;  // null: the dialog stays open
    } cases[] = {{"", nullptr},           {".", nullptr},        {"..", nullptr},
                 {"a\x01z.png", nullptr}, {"../x.png", "x.png"}, {"..\\..\\y.png", "y.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Sent::requests.clear();
        fileSelectorOpenForDownload("map.png");
        runAs(2, callText("Zerazuzev_selectFileSelect", c.typed));
        if (c.localName) {
            EXPECT_FALSE(window()->visible);
            EXPECT_EQ(requests(),
                      (std::vector<std::string>{"download " + documents + " map.png " + c.localName}));
        } else {
            EXPECT_TRUE(window()->visible);
            EXPECT_TRUE(requests().empty());
        }
    }
}

TEST_F(Selector, TheSaveModeHandsThePathOnceThenForgetsIt) {
    std::vector<std::string> paths;
    selectFileForSave(TString(documents.c_str()) + "alpha/../Beta", TString("a.txt"),
                      [&paths](const TString& path) { paths.push_back(str(path)); });
    EXPECT_EQ(str(window()->getText()), "Save As");
    EXPECT_EQ(str(edit()->getText()), "a.txt");
    EXPECT_EQ(str(fileSelectorState().folder), documents + "Beta/");
    click("FileSelector_SelectButton");
    tick();
    EXPECT_EQ(paths, (std::vector<std::string>{documents + "Beta/a.txt"}));
    EXPECT_FALSE(fileSelectorState().callback);
    EXPECT_TRUE(requests().empty());
}

// A folder that cannot be read (here: gone since it was entered) lists nothing, with one line.
TEST_F(Selector, AnUnreadableFolderListsNothingWithOneLine) {
    fileSelectorOpenForUpload();
    doubleClickRow("Beta");
    tick();
    ASSERT_EQ(fileRows(), (std::vector<std::string>{"0:x.txt"}));
    ASSERT_EQ(::unlink((documents + "Beta/x.txt").c_str()), 0);
    ASSERT_EQ(::rmdir((documents + "Beta").c_str()), 0);
    this->log.clear();
    click("FileSelector_HiddenToggle");
    tick();
    EXPECT_EQ(str(fileSelectorState().folder), documents + "Beta/");
    EXPECT_TRUE(fileRows().empty());
    EXPECT_EQ(this->log.texts("files").size(), 1u);
}

}  // namespace
}  // namespace file_selector_test
