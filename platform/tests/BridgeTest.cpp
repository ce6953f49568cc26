// The bridge to the desktop's UI on a recording platform: the image picker (a dropped picture
// saved as the upload image), the contact picker (a dropped card), cancelling, the keyboard
// pass-through, URLs through xdg-open, the language and the screensaver, and the client's list of
// offered files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/MemStream.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "graphics/images/GraphicsGlobals.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "gui/GuiControl.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "platform/Bridge.h"
#include "platform/InputDrain.h"
#include "platform/InputQueue.h"
#include "platform/Install.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"
#include "platform/UiThread.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

namespace bridge_test {
namespace {

// Points at the running fixture's `calls`; while it is null, recordCall drops what it is given.
std::vector<std::string>* platformCalls = nullptr;
std::string preferredLanguage;
// What recordSpawn answers. The call is recorded either way, so a failed start can be told from
// one never tried.
bool spawnWorks = true;
// Runs where a picker's record is about to be queued, its mode already reset (null: nothing).
std::function<void()> beforePickerRecord;

void recordCall(const std::string& call) {
    if (platformCalls) platformCalls->push_back(call);
}

// Each argument gets its own brackets, so one argument containing spaces looks different from
// several arguments.
bool recordSpawn(const char* file, char* const argv[]) {
    std::string call = std::string("spawn ") + file;
    for (int i = 0; argv[i]; ++i) call += std::string(" [") + argv[i] + "]";
    recordCall(call);
    return spawnWorks;
}

class RecordingPlatform final : public BridgePlatform {
public:
    bool spawn(const char* file, char* const argv[]) override { return recordSpawn(file, argv); }
    void startTextInput() override { recordCall("start text input"); }
    void stopTextInput() override { recordCall("stop text input"); }
    void setScreenSaverEnabled(bool on) override { recordCall(on ? "screensaver on" : "screensaver off"); }
    TString firstPreferredLanguage() override { return TString(preferredLanguage.c_str()); }
    void pickerRecordComing() override {
        if (beforePickerRecord) beforePickerRecord();
    }
};

// Keeps every entry of the bridge's platform on the recorder and the folders on a temporary
// user folder; the shell state, the queue and the bridge start empty.
class Bridge : public ::testing::Test {
protected:
    // The recorder's globals are set first, then the folders and hooks are installed, and the
    // state is emptied last, so whatever installing leaves behind is cleared too.
    Bridge() {
        platformCalls = &calls;
        preferredLanguage.clear();
        spawnWorks = true;
        setDataFolders(TString(user.path().c_str()), TString(user.path().c_str()));
        installBridge();
        // The desktop's answers behind the engine's shell seam, which the entries below go through.
        installPlatform();
        shell::resetShellState();
        clearInputQueue();
        resetBridge();
    }
    // The hook goes first so that the resets cannot run a test's lambda. The call list is detached
    // last: calls made during the resets still land in it, and the pointer is null before the
    // vector is destroyed.
    ~Bridge() override {
        beforePickerRecord = nullptr;
        resetBridge();
        clearInputQueue();
        shell::resetShellState();
        platformCalls = nullptr;
    }

    std::string pickedImagePath() const { return user.file(pickedImageFileName); }

    // A small RGBA picture written as PNG, the kind a user drops.
    std::string writePicture(const std::string& name, int width, int height) {
        TBitmap picture(width, height, false, 3);
        for (int i = 0; i < width * height; ++i) {
            // The red value wraps at 256, which the cast allows: pixel 7 gives 280, stored as 24.
            picture.data[i * 4 + 0] = static_cast<uint8_t>(i * 40);
            picture.data[i * 4 + 1] = 200;
            picture.data[i * 4 + 2] = 30;
            picture.data[i * 4 + 3] = 128;
        }
        // Pictures go to their own folder, not the user folder, so a file found under the upload
        // image's name there cannot be the dropped original.
        const std::string path = source.file(name);
        EXPECT_TRUE(picture.save(TString(path.c_str())));
        return path;
    }

    testing_support::TempDir user;
    testing_support::TempDir source;
    std::vector<std::string> calls;
    // Declared before the seam that refers to it. Members are destroyed in reverse order, so the
    // seam is gone before the recorder.
    RecordingPlatform recordingPlatform_;
    ScopedSeam<BridgePlatform> platform_{recordingPlatform_};
    ScopedSeam<PlatformShell> shell_;
    // As a member it is set up before the constructor's body changes the data folders.
    ScopedValue<HostState> folders_{hostState()};
};

// Empties the queue as it reads, so a second call returns just what was queued since the first.
std::vector<std::unique_ptr<TInputEvent>> takeRecords() {
    return takeInputEvents();
}

// Calls a script function by name through the same table of global properties that holds the
// native entries. An unknown name fails the test without stopping it and yields a default value,
// because gtest's ASSERT macros cannot be used in a function that returns a value.
TNativeValue callGlobal(const char* name, std::vector<TNativeValue> args) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    if (!entry || !entry->function) {
        ADD_FAILURE() << "no global function " << name;
        return {};
    }
    return entry->function(args);
}

// --- the image picker -------------------------------------------------------------------------

TEST_F(Bridge, TheCameraIsNoSourceAndAsksForNothing) {
    EXPECT_FALSE(platformShell().isImagePickerSourceAvailable("camera"));
    EXPECT_TRUE(platformShell().isImagePickerSourceAvailable("all"));
    EXPECT_TRUE(platformShell().isImagePickerSourceAvailable("savedphotos"));
    // The refused request leaves the mode at Running, so the drop that follows meets no waiting
    // picker and there is nothing for handleDroppedImage to save.
    platformShell().openImagePicker("camera", true);
    EXPECT_EQ(shell::uiMode(), ShellUIMode::Running);
    bridgeFileDropped(TString(writePicture("a.png", 4, 3).c_str()));
    handleDroppedImage();
    EXPECT_TRUE(takeRecords().empty());
    EXPECT_FALSE(user.exists(pickedImageFileName));
}

TEST_F(Bridge, ADroppedPictureBecomesTheUploadImageAndOneRecordAfterTheModeIsBack) {
    // The pick takes two steps: bridgeFileDropped notes the file and leaves the mode alone, then
    // handleDroppedImage saves the JPEG, resets the mode and queues the record.
    platformShell().openImagePicker("all", false);
    ASSERT_EQ(shell::uiMode(), ShellUIMode::ImagePicker);
    bridgeFileDropped(TString(writePicture("holiday.png", 5, 3).c_str()));
    EXPECT_EQ(shell::uiMode(), ShellUIMode::ImagePicker) << "the game thread saves it";

    // A drain between the mode reset and the record: the mode already admits the record.
    static ShellUIMode modeSeen;
    // Static locals can be used in the lambda without a capture. They outlive the test, so both
    // are given starting values before use.
    static size_t recordsSeen;
    modeSeen = ShellUIMode::ImagePicker;
    // A value the empty queue cannot give: the 0 expected below proves that the hook ran and found
    // no record yet.
    recordsSeen = 99;
    beforePickerRecord = [] {
        modeSeen = shell::uiMode();
        recordsSeen = takeInputEvents().size();
    };
    // Saving the upload image may use a quality of its own, while this global belongs to the
    // scripts; it is noted here to compare after the save.
    const uint32_t scriptsQuality = jpegQuality;
    handleDroppedImage();
    EXPECT_EQ(modeSeen, ShellUIMode::Running);
    EXPECT_EQ(recordsSeen, 0u);
    EXPECT_EQ(jpegQuality, scriptsQuality) << "the scripts' quality comes back";

    auto records = takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->type, InputPickedImage);
    EXPECT_EQ(std::string(records[0]->text.text()), pickedImagePath());
    // A pick has no touch and no position, so these fields hold -1.
    EXPECT_EQ(records[0]->touchIndex, -1);
    EXPECT_EQ(records[0]->x, -1);

    // A JPEG of the picture's size.
    const std::string bytes = user.read(pickedImageFileName);
    ASSERT_GT(bytes.size(), 4u);
    // FF D8 is the marker that starts a JPEG. A PNG starts with 0x89, so a mere copy of the
    // dropped file would fail here.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    MemStream stream(static_cast<uint32_t>(bytes.size()), const_cast<char*>(bytes.data()), true, false,
                     false);
    std::unique_ptr<TBitmap> saved(decodeImage(TString(pickedImagePath().c_str()), &stream));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, 5);
    EXPECT_EQ(saved->height, 3);

    // Nothing more until the next drop.
    handleDroppedImage();
    EXPECT_TRUE(takeRecords().empty());
}

TEST_F(Bridge, TwoPicksWriteTheSameFileAndEachQueuesItsRecord) {
    for (int pick = 0; pick < 2; ++pick) {
        platformShell().openImagePicker("savedphotos", true);
        // The widths differ, 2 and then 3, so the size of the saved file tells which pick it came
        // from.
        bridgeFileDropped(TString(writePicture(pick ? "b.png" : "a.png", 2 + pick, 2).c_str()));
        handleDroppedImage();
        auto records = takeRecords();
        ASSERT_EQ(records.size(), 1u) << pick;
        EXPECT_EQ(std::string(records[0]->text.text()), pickedImagePath());
        EXPECT_EQ(shell::uiMode(), ShellUIMode::Running);
    }
    const std::string bytes = user.read(pickedImageFileName);
    MemStream stream(static_cast<uint32_t>(bytes.size()), const_cast<char*>(bytes.data()), true, false,
                     false);
    std::unique_ptr<TBitmap> saved(decodeImage(TString(pickedImagePath().c_str()), &stream));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, 3) << "the second pick replaced the first";
}

TEST_F(Bridge, AFileThatIsNoPictureGivesOneLogLineNoRecordAndModeZero) {
    // Stands for the result of an earlier pick. A save that emptied or replaced the file before
    // the new picture had been decoded would lose it.
    const std::string earlier = "an earlier upload image";
    user.write(pickedImageFileName, earlier);
    struct Case {
        const char* name;
        std::string path;
    };
    // Building the table also writes the two text files. The missing case only forms a path and
    // creates nothing, and the folder case passes the directory itself.
    const Case cases[] = {
        {"text named as a picture", source.write("fake.png", "this is not a picture")},
        {"unknown kind", source.write("notes.txt", "hello")},
        {"missing", source.file("gone.png")},
        {"folder", source.path()},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        // Opened again for each case, since a failed pick ends the picker as well.
        platformShell().openImagePicker("all", false);
        bridgeFileDropped(TString(c.path.c_str()));
        handleDroppedImage();
        EXPECT_EQ(log.texts("files").size(), 1u) << c.name;
        EXPECT_TRUE(takeRecords().empty()) << c.name;
        EXPECT_EQ(shell::uiMode(), ShellUIMode::Running) << c.name;
        EXPECT_EQ(user.read(pickedImageFileName), earlier) << c.name << ": the last good pick stays";
    }
}

TEST_F(Bridge, ATallPictureIsScaledToRowsTheJpegWriterTakes) {
    platformShell().openImagePicker("all", false);
    bridgeFileDropped(TString(writePicture("tall.png", 2, 5000).c_str()));
    handleDroppedImage();
    ASSERT_EQ(takeRecords().size(), 1u);
    const std::string bytes = user.read(pickedImageFileName);
    MemStream stream(static_cast<uint32_t>(bytes.size()), const_cast<char*>(bytes.data()), true, false,
                     false);
    std::unique_ptr<TBitmap> saved(decodeImage(TString(pickedImagePath().c_str()), &stream));
    ASSERT_TRUE(saved);
    // Both sides are halved: 5000 rows become 2500 and the 2 columns become 1, so the picture
    // keeps its proportions.
    EXPECT_EQ(saved->height, 2500);
    EXPECT_EQ(saved->width, 1);
}

// --- cancelling and other modes ---------------------------------------------------------------

TEST_F(Bridge, EscapeOrClosingCancelsAWaitingPickerOnly) {
    EXPECT_FALSE(bridgeCancel()) << "nothing waits";

    platformShell().openImagePicker("all", false);
    // Dropped but not yet handled: the picker still waits, so the cancel has to discard the noted
    // path along with the mode.
    bridgeFileDropped(TString(writePicture("a.png", 2, 2).c_str()));
    EXPECT_TRUE(bridgeCancel());
    EXPECT_EQ(shell::uiMode(), ShellUIMode::Running);
    handleDroppedImage();
    EXPECT_TRUE(takeRecords().empty()) << "a drop not yet saved goes with the cancel";
    EXPECT_FALSE(user.exists(pickedImageFileName));

    // The contact picker is cancelled by the same call, with nothing dropped.
    callGlobal("selectAddressBookContact", {});
    EXPECT_TRUE(bridgeCancel());
    EXPECT_EQ(shell::uiMode(), ShellUIMode::Running);

    shell::setUIMode(ShellUIMode::OnlineChooser);
    EXPECT_FALSE(bridgeCancel()) << "the chooser is no picker";
    EXPECT_EQ(shell::uiMode(), ShellUIMode::OnlineChooser);
}

TEST_F(Bridge, DropsOutsideThePickersAreIgnored) {
    // The card and the picture would both be accepted by their pickers, so the mode alone can be
    // the reason they are ignored.
    const std::string card = source.write("anna.vcf", "BEGIN:VCARD\nFN:Anna\nEND:VCARD\n");
    const std::string picture = writePicture("a.png", 2, 2);
    for (ShellUIMode mode : {ShellUIMode::Running, ShellUIMode::Keyboard, ShellUIMode::OnlineChooser}) {
        shell::setUIMode(mode);
        bridgeFileDropped(TString(card.c_str()));
        bridgeFileDropped(TString(picture.c_str()));
        handleDroppedImage();
        EXPECT_TRUE(takeRecords().empty());
        EXPECT_EQ(shell::uiMode(), mode);
    }
    EXPECT_FALSE(user.exists(pickedImageFileName));
}

// --- the contact picker -----------------------------------------------------------------------

TEST_F(Bridge, ADroppedCardOffersItsEntriesAsOneTokenList) {
    // N lists the family name before the given name, so "Berg;Anna Lena" gives lastname Berg and
    // firstname Anna Lena. An item with a space is quoted whole, name included, which keeps it one
    // token in the comma-separated list.
    struct Case {
        const char* name;
        std::string card;
        const char* record;  // null: no record
    };
    const Case cases[] = {
        {"last name only", "BEGIN:VCARD\nN:Berg;;;;\nEND:VCARD\n", "lastname=Berg"},
        {"first and last", "BEGIN:VCARD\nFN:Anna Berg\nEND:VCARD\n", "firstname=Anna,lastname=Berg"},
        {"a space is quoted", "BEGIN:VCARD\nN:Berg;Anna Lena\nEMAIL:a@b.c\nEND:VCARD\n",
         "\"firstname=Anna Lena\",lastname=Berg,email=a@b.c"},
        {"none of the five", "BEGIN:VCARD\nTEL:123\nEND:VCARD\n", nullptr},
        {"no card at all", "hello\n", nullptr},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        callGlobal("selectAddressBookContact", {});
        ASSERT_EQ(shell::uiMode(), ShellUIMode::ContactPicker) << c.name;
        static ShellUIMode modeSeen;
        // Set to the picker's mode for each case, so a Running left by the case before cannot pass
        // for this one's.
        modeSeen = ShellUIMode::ContactPicker;
        beforePickerRecord = [] { modeSeen = shell::uiMode(); };
        // Unlike a picture, a card is read within the drop itself: the mode is back and the record
        // queued when this returns, with no later step on the game thread.
        bridgeFileDropped(TString(source.write("card.vcf", c.card).c_str()));
        EXPECT_EQ(shell::uiMode(), ShellUIMode::Running) << c.name;
        auto records = takeRecords();
        // Two ways lead here: a card without any of the five entries is read but gives an empty
        // list, and a text without a card is refused. The picker closes in both, and the log is
        // left unchecked because the refusal writes a line.
        if (!c.record) {
            EXPECT_TRUE(records.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0]->type, InputPickedContact);
        EXPECT_EQ(std::string(records[0]->text.text()), c.record) << c.name;
        EXPECT_EQ(modeSeen, ShellUIMode::Running) << c.name << ": the mode goes back before the record";
        EXPECT_TRUE(log.texts().empty()) << c.name;
    }
}

// --- the keyboard pass-through ----------------------------------------------------------------

class TextTaker : public GuiControl {
public:
    void onVirtualKeyboardText(const TString& text) override { taken.emplace_back(text.text()); }
    // Collects each text instead of keeping the last, so a second delivery would show as a second
    // entry.
    std::vector<std::string> taken;
};

TEST_F(Bridge, TheKeyboardStartsTextInputAndTheWaitingControlTakesTheTextOnce) {
    auto* control = new TextTaker;
    platformShell().setVirtualKeyboardControl(control);
    platformShell().openVirtualKeyboard("abc", "password");
    EXPECT_EQ(shell::uiMode(), ShellUIMode::Running) << "keys keep flowing on the desktop";
    EXPECT_TRUE(keyboardControlWaits());
    EXPECT_EQ(std::string(keyboardText().text()), "abc");
    EXPECT_EQ(std::string(keyboardKind().text()), "password");

    // Handing over the text also ends the waiting, which is why the same call answers false the
    // second time and the control sees nothing more.
    EXPECT_TRUE(giveKeyboardText("typed"));
    EXPECT_EQ(control->taken, std::vector<std::string>{"typed"});
    EXPECT_FALSE(keyboardControlWaits());
    EXPECT_FALSE(giveKeyboardText("again"));
    EXPECT_EQ(control->taken.size(), 1u);

    platformShell().dismissVirtualKeyboard();
    // The control is unregistered before it is deleted below, so the bridge is not left holding
    // it.
    platformShell().setVirtualKeyboardControl(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"start text input", "stop text input"}));
    delete control;
}

TEST_F(Bridge, TypedTextReachesTheWaitingControlThroughTheInputQueue) {
    auto* control = new TextTaker;
    platformShell().setVirtualKeyboardControl(control);
    auto record = std::make_unique<TInputEvent>();
    record->type = InputKeyboardText;
    record->text = "typed";
    // The record takes the path of real typing: queued here, it reaches the control when
    // handleInputEvents drains the queue.
    queueInputEvent(std::move(record));
    handleInputEvents();
    EXPECT_EQ(control->taken, std::vector<std::string>{"typed"});
    EXPECT_FALSE(keyboardControlWaits());
    platformShell().setVirtualKeyboardControl(nullptr);
    delete control;
}

TEST_F(Bridge, AControlThatGoesAwayNoLongerWaits) {
    auto* control = new TextTaker;
    platformShell().setVirtualKeyboardControl(control);
    // Deleted without being unregistered first. If the bridge kept the plain pointer, the call
    // below would reach a destroyed object.
    delete control;
    EXPECT_FALSE(keyboardControlWaits());
    EXPECT_FALSE(giveKeyboardText("late"));
}

TEST_F(Bridge, UiRequestsGoThroughTheUiThreadsPoster) {
    // The poster is a plain function pointer, so its lambda can capture nothing and the counter
    // has to be static.
    static int posted;
    posted = 0;
    setUiThreadPoster([](const std::function<void()>& function) {
        ++posted;
        // Run before returning, as a poster must: the requester goes on as soon as the poster
        // returns and relies on the function having run.
        function();
    });
    platformShell().openVirtualKeyboard("", "default");
    platformShell().dismissVirtualKeyboard();
    platformShell().openImagePicker("all", false);
    callGlobal("selectAddressBookContact", {});
    setAutoSuspendEnabled(true);
    // The poster is global and would stay for later tests, so it is removed before the checks. The
    // five requests above, one post each, make the count 5.
    setUiThreadPoster(nullptr);
    EXPECT_EQ(posted, 5);
    EXPECT_EQ(shell::uiMode(), ShellUIMode::ContactPicker);
}

// --- URLs -------------------------------------------------------------------------------------

TEST_F(Bridge, OnlyWebAndMailUrlsReachXdgOpenAsOneArgument) {
    // The scheme is matched without regard to case, but the URL is passed on as it was written.
    // Spaces and ';' stay inside the single argument and no shell splits them. Text is Latin-1
    // inside the engine, so the byte E9 leaves as the UTF-8 pair C3 A9.
    struct Case {
        const char* url;
        const char* spawned;  // null: refused
    };
    const Case cases[] = {
        {"http://example.org/a b?c=1;rm -rf",
         "spawn xdg-open [xdg-open] [http://example.org/a b?c=1;rm -rf]"},
        {"HTTPS://example.org", "spawn xdg-open [xdg-open] [HTTPS://example.org]"},
        {"MailTo:anna@berg.se", "spawn xdg-open [xdg-open] [MailTo:anna@berg.se]"},
        {"http://example.org/caf\xE9", "spawn xdg-open [xdg-open] [http://example.org/caf\xC3\xA9]"},
        {"file:///etc/passwd", nullptr},
        {"kelno://server", nullptr},
        {"javascript:alert(1)", nullptr},
        {"--help", nullptr},
        {"example.org/http:", nullptr},
        {":http", nullptr},
        {"http", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        // The fixture lives for the whole test, so the calls of the previous row are dropped here.
        calls.clear();
        openExternalURL(c.url);
        if (c.spawned) {
            EXPECT_EQ(calls, std::vector<std::string>{c.spawned}) << c.url;
            EXPECT_TRUE(log.texts().empty()) << c.url;
        } else {
            EXPECT_TRUE(calls.empty()) << c.url;
            EXPECT_EQ(log.texts("net").size(), 1u) << c.url;
        }
    }
}

TEST_F(Bridge, AUrlWithANulOrAFailedSpawnIsLogged) {
    testing_support::LogCapture log;
    openExternalURL(TString("http://a\0b", 10));
    EXPECT_TRUE(calls.empty());
    spawnWorks = false;
    openExternalURL("https://example.org");
    // The failed start was still attempted, so it is recorded; the URL with the NUL never got that
    // far. Both leave a log line, hence the 2 below.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(log.texts("net").size(), 2u);
}

// --- language and screensaver -----------------------------------------------------------------

TEST_F(Bridge, OnlyExactlyFrenchOrGermanSelectThoseTexts) {
    // The preferred language passes through as the system gives it, with "en" for an empty one.
    // The shell's own texts compare it exactly, so "FR" and "fra" stay preferred but show English
    // texts.
    struct Case {
        const char* locale;
        const char* preferred;
        const char* texts;
    };
    const Case cases[] = {
        {"", "en", "en"},     {"fr", "fr", "fr"}, {"de", "de", "de"}, {"FR", "FR", "en"},
        {"fra", "fra", "en"}, {"es", "es", "en"}, {"en", "en", "en"},
    };
    for (const Case& c : cases) {
        preferredLanguage = c.locale;
        EXPECT_EQ(std::string(getPreferredLanguage().text()), c.preferred) << c.locale;
        EXPECT_EQ(std::string(platformShell().preferredLanguage().text()), c.preferred)
            << c.locale << " (through the seam)";
        EXPECT_EQ(std::string(shellTextsLanguage().text()), c.texts) << c.locale;
    }
}

TEST_F(Bridge, SetAutoSuspendEnabledTogglesTheScreensaver) {
    callGlobal("setAutoSuspendEnabled", {TNativeValue::ofBool(true)});
    callGlobal("setAutoSuspendEnabled", {TNativeValue::ofBool(false)});
    // A missing argument counts as false, which gives the second "screensaver off" below.
    callGlobal("setAutoSuspendEnabled", {});
    EXPECT_EQ(calls, (std::vector<std::string>{"screensaver on", "screensaver off", "screensaver off"}));
}

// Runs without the fixture and asks the seam's default object directly, so no bridge has to be
// installed or removed to see what the plain defaults do.
TEST(BridgeHooks, WithoutTheBridgeTheEntriesDoNothingAndTheLanguageIsEnglish) {
    PlatformShell& none = Seam<PlatformShell>::defaults();
    const ShellUIMode before = shell::uiMode();
    none.setVirtualKeyboardControl(nullptr);
    none.openVirtualKeyboard("x", "default");
    none.dismissVirtualKeyboard();
    none.openImagePicker("all", true);
    EXPECT_FALSE(none.isImagePickerSourceAvailable("all"));
    EXPECT_EQ(std::string(none.preferredLanguage().text()), "en");
    EXPECT_EQ(shell::uiMode(), before);
}

// --- the client's offered files ---------------------------------------------------------------

TEST_F(Bridge, APickIsOfferedForUploadOncePerPathAndOnlyWithAClient) {
    shellEngine().offerFileForUpload("/nowhere/a.jpeg");  // no client: nothing to offer to

    // The target host is global. It is emptied so that the constructor connects nowhere, and put
    // back once the client is gone.
    const TString savedHost = server_change::targetHost;
    server_change::targetHost = TString();  // a client that does not connect
    testing_support::LogCapture quiet;
    auto client = std::make_unique<TClient>(nullptr, nullptr);
    // Constructing the client makes it the current one, which is how the shell engine's entry
    // finds it.
    ASSERT_EQ(currentClient(), client.get());
    const TString picked(pickedImagePath().c_str());
    shellEngine().offerFileForUpload(picked);
    shellEngine().offerFileForUpload(picked);
    shellEngine().offerFileForUpload(picked + "x");
    // False for a path already on the list, and below for an empty one. Of the three offers above,
    // the repeat adds nothing, so two paths remain.
    EXPECT_FALSE(client->offerFileForUpload(picked));
    EXPECT_FALSE(client->offerFileForUpload(TString()));
    ASSERT_EQ(client->offeredFiles().size(), 2u);
    EXPECT_EQ(client->offeredFiles()[0], picked);
    client.reset();
    server_change::targetHost = savedHost;
}

// Offline chosen in the chooser, as opposed to offline after a failed connection, and only while
// no client exists.
TEST_F(Bridge, ChosenOfflineModeNeedsTheChoiceAndNoClient) {
    EXPECT_FALSE(callGlobal("isChosenOfflineMode", {}).asBool()) << "offline, not chosen";
    // Records the choice only. Being offline by itself is not enough, as the check before this
    // line shows.
    shell::chooseOffline();
    EXPECT_TRUE(callGlobal("isChosenOfflineMode", {}).asBool());
    const TString savedHost = server_change::targetHost;
    server_change::targetHost = TString();  // a client that does not connect
    testing_support::LogCapture quiet;
    auto client = std::make_unique<TClient>(nullptr, nullptr);
    EXPECT_FALSE(callGlobal("isChosenOfflineMode", {}).asBool());
    client.reset();
    server_change::targetHost = savedHost;
    // The choice outlives the client: it was hidden while one existed and counts again once it is
    // gone.
    EXPECT_TRUE(callGlobal("isChosenOfflineMode", {}).asBool());
}

}  // namespace
}  // namespace bridge_test
