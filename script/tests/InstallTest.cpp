/*
 * Checks the connections installScript() makes from the foundation's file, log and translation
 * events to the current universe. Each test registers one catcher for one event, triggers the
 * foundation side, and reads what the catcher's state queued. Log records differ from the other
 * events: they wait in a queue until forwardLogMessages finds a universe with a catcher, so the
 * tests check both the queue and the catcher. Queue, translations and file index are process-wide
 * and are cleared before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/LogForwarding.h"
#include "base/TList.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "script/Install.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace install_test {

using script_testing::DoubleQueuedEvent;
using script_testing::ScriptMachineDouble;

namespace {

std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// A catcher that, on receiving its first log message, queues a record of its own and asks for
// forwarding again, as a script that logs from its handler would.
class ChattyCatcher : public TKelnoVar {
public:
    explicit ChattyCatcher(const TString& name) : TKelnoVar(name) {}
    using TKelnoVar::receiveEvent;
    void receiveEvent(const TString& function, const TString& event, TKelnoVar* params) override {
        if (!spoke) {
            // Set before forwarding, so that a nested delivery could not speak again and recurse
            // without end.
            spoke = true;
            queueLogRecord("from the handler", 0, 0, 0.5, "scripts");
            forwardLogMessages();
        }
        // The base call comes last: had the nested forwarding delivered anything, it would be
        // queued ahead of this event and the order would show it.
        TKelnoVar::receiveEvent(function, event, params);
    }
    bool spoke = false;
};

// What installScript() connects: the file, log and translation events of the foundation reach
// the current universe. A universe over temporary folders; nobody catches yet.
class ScriptInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(currentUniverse, nullptr);
        // Installed again from the defaults: the test binary installed it once already.
        installScript();
        universe = new TScriptUniverse;
        setDataFolders(TString(dir.file("data").c_str()), TString(dir.file("user").c_str()));
        clearFileIndex();
        clearLogRecordQueue();
        resetTranslations();
    }
    void TearDown() override {
        // Null when a test ended before registering a catcher.
        if (catcher) {
            catcher->destroy();
            delete catcher;
        }
        clearLogRecordQueue();
        resetTranslations();
        clearFileIndex();
        delete universe;
    }

    // Registers the test's single catcher, always under the function name onCaught. The fixture
    // keeps one pointer and deletes that object, so a second call in the same test would leak the
    // first.
    template <typename Catcher = TKelnoVar>
    Catcher* catchOnUniverse(const char* event) {
        auto* made = new Catcher("catcher");
        catcher = made;
        EXPECT_TRUE(catcher->createScriptState()->catchEvent("universe", event, "onCaught"));
        return made;
    }
    // Needs catchOnUniverse first, since it reads the state of the registered catcher.
    std::vector<DoubleQueuedEvent*> caught() { return machine.stateOf(catcher)->queuedEvents(); }

    // These two put the previous script events and host state back when the fixture is destroyed,
    // which is after TearDown, so the clean-up still runs with the installed ones.
    ScopedSeam<ScriptEvents> script_;
    ScopedValue<HostState> platform_{hostState()};
    ScriptMachineDouble machine;
    TScriptUniverse* universe = nullptr;
    TKelnoVar* catcher = nullptr;
    testing_support::TempDir dir;
};

TEST_F(ScriptInstallTest, AnUpdatedFileReachesTheUniverseWithItsUserFolderPath) {
    catchOnUniverse("onLevelFileUpdated");
    const std::string path = dir.write("user/levels/new.nw", "level");
    notifyFileUpdated(TString(path.c_str()), false);

    ASSERT_EQ(caught().size(), 1u);
    DoubleQueuedEvent* event = caught()[0];
    EXPECT_EQ(event->function, "onCaught");
    ASSERT_NE(event->params, nullptr);
    ASSERT_EQ(event->params->getArraySize(), 1);
    EXPECT_EQ(str(event->params->getArrayCellString(0)), "levels/new.nw");
}

TEST_F(ScriptInstallTest, WithoutAUniverseNoFileEventIsRaised) {
    catchOnUniverse("onLevelFileUpdated");
    TScriptUniverse* saved = currentUniverse;
    currentUniverse = nullptr;
    // Called directly, so the missing universe is the only thing that can stop the event.
    scriptEvents().levelFileUpdated("a.png");
    currentUniverse = saved;
    EXPECT_TRUE(caught().empty());
}

TEST_F(ScriptInstallTest, QueuedRecordsReachTheFirstCatcherInOrderWithTheirColours) {
    queueLogRecord("first", 1, 0, 0, "files");
    forwardLogMessages();
    // With a universe but no catcher the record is kept rather than dropped.
    EXPECT_EQ(logRecordQueue().count(), 1);

    catchOnUniverse("onLogMessage");
    queueLogRecord("second", 0, 0.5, 0.25, "net");
    forwardLogMessages();
    EXPECT_EQ(logRecordQueue().count(), 0);

    std::vector<DoubleQueuedEvent*> events = caught();
    // The record queued before the catcher existed arrives with the later one, oldest first.
    ASSERT_EQ(events.size(), 2u);
    struct Expected {
        const char* text;
        double red, green, blue;
        const char* category;
    };
    // The colour values are exact in binary, so they can be compared without a tolerance.
    const Expected expected[] = {{"first", 1, 0, 0, "files"}, {"second", 0, 0.5, 0.25, "net"}};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i]->event, "onLogMessage");
        EXPECT_EQ(events[i]->function, "onCaught");
        TKelnoVar* params = events[i]->params;
        ASSERT_NE(params, nullptr);
        // One cell each for the text, red, green, blue and the category, in that order.
        ASSERT_EQ(params->getArraySize(), 5);
        EXPECT_EQ(str(params->getArrayCellString(0)), expected[i].text);
        EXPECT_EQ(params->getArrayCellFloat(1), expected[i].red);
        EXPECT_EQ(params->getArrayCellFloat(2), expected[i].green);
        EXPECT_EQ(params->getArrayCellFloat(3), expected[i].blue);
        EXPECT_EQ(str(params->getArrayCellString(4)), expected[i].category);
    }
}

TEST_F(ScriptInstallTest, WithoutAUniverseRecordsStayQueued) {
    catchOnUniverse("onLogMessage");
    TScriptUniverse* saved = currentUniverse;
    currentUniverse = nullptr;
    queueLogRecord("waiting", 0, 0, 0, "");
    forwardLogMessages();
    currentUniverse = saved;
    EXPECT_EQ(logRecordQueue().count(), 1);
    // Bringing the universe back delivers nothing by itself; the record waits for the next call of
    // the forwarder.
    EXPECT_TRUE(caught().empty());
    forwardLogMessages();
    EXPECT_EQ(caught().size(), 1u);
}

TEST_F(ScriptInstallTest, AHandlerThatLogsDoesNotReenterTheForwarder) {
    ChattyCatcher* chatty = catchOnUniverse<ChattyCatcher>("onLogMessage");
    queueLogRecord("a", 0, 0, 0, "");
    queueLogRecord("b", 0, 0, 0, "");
    forwardLogMessages();
    EXPECT_TRUE(chatty->spoke);
    // The handler's own call during "a" must do nothing. The outer pass then delivers "b" and
    // stops there, leaving the record queued by the handler for a later pass, so a handler that
    // logs cannot keep one pass running forever.
    ASSERT_EQ(caught().size(), 2u);
    EXPECT_EQ(str(caught()[1]->params->getArrayCellString(0)), "b");
    EXPECT_EQ(logRecordQueue().count(), 1);

    forwardLogMessages();
    ASSERT_EQ(caught().size(), 3u);
    EXPECT_EQ(str(caught()[2]->params->getArrayCellString(0)), "from the handler");
}

TEST_F(ScriptInstallTest, AnUpdatedCatalogueOfTheCurrentLanguageIsAnnouncedWithItsName) {
    catchOnUniverse("onTranslationUpdated");
    setCurrentLanguage("de");

    notifyFileUpdated(
        TString(dir.write("user/translations/shop_fr.po", "msgid \"Buy\"\nmsgstr \"Acheter\"\n").c_str()),
        false);
    // The current language is "de", so the French catalogue raises no event.
    EXPECT_TRUE(caught().empty());

    notifyFileUpdated(
        TString(dir.write("user/translations/shop_de.po", "msgid \"Buy\"\nmsgstr \"Kaufen\"\n").c_str()),
        false);
    ASSERT_EQ(caught().size(), 1u);
    EXPECT_EQ(caught()[0]->event, "onTranslationUpdated");
    ASSERT_EQ(caught()[0]->params->getArraySize(), 1);
    // The name is the file name without the language and extension: shop_de.po gives "shop".
    EXPECT_EQ(str(caught()[0]->params->getArrayCellString(0)), "shop");
    // The notice also loads the catalogue, so the new text is in use without a separate reload.
    EXPECT_STREQ(translate("Buy"), "Kaufen");
}

}  // namespace

}  // namespace install_test
