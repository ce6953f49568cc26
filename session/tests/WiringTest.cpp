// What clientStart switches on over the start-up list's prefix through the client (this binary's
// install): the installs have run before the first initScripting, and the services they connect
// work on temporary folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/FileUpdates.h"
#include "base/LogForwarding.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "graphics/ImageCache.h"
#include "graphics/TFont.h"
#include "graphics/hooks.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "session/Game.h"
#include "session/Session.h"
#include "session/tests/ClientTestSupport.h"
#include "testing/ScopedSeam.h"
#include "tools/kasm/Kasm.h"
#include "vm/ScriptEvents.h"

namespace {

using client_test::calls;
using client_test::ClientFixture;

// Notes the engine events it catches on the universe, by name (events arrive lower-cased).
class EventCatcher : public TKelnoVar {
public:
    explicit EventCatcher(const char* name) : TKelnoVar(TString(name)) {}
    using TKelnoVar::receiveEvent;
    // Stores the event name, then a space and the first parameter if there is one: "onlogmessage"
    // with "from the engine" becomes "onlogmessage from the engine". Overriding this overload
    // would hide the inherited ones without the using declaration above. The base call at the end
    // keeps the normal handling of the event.
    void receiveEvent(const TString& objectName, const TString& event, TKelnoVar* params) override {
        std::string line(event.text());
        if (params && params->getArraySize() > 0)
            line += " " + std::string(params->getArrayCellString(0).text());
        caught.push_back(line);
        TKelnoVar::receiveEvent(objectName, event, params);
    }
    std::vector<std::string> caught;
};

// Handles playerenters by setting "wiringran" to 7, a value the test can find in the universe
// afterwards.
const char* const kScript = R"(
        .events playerenters
        name "wiringran"
        pushn 7
        assign
        pushn 0
        ret
)";

class Wiring : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        ASSERT_TRUE(clientStart("/opt/kelno/kelno"));
        ASSERT_NE(currentUniverse, nullptr);
    }
    // Catchers were never added to the universe, so they are only destroyed and deleted. The
    // translations are shared state that outlives the fixture, so they are reset to keep one
    // test's language and catalogue out of the next.
    void TearDown() override {
        for (EventCatcher* catcher : catchers_) {
            catcher->destroy();
            delete catcher;
        }
        resetTranslations();
        ClientFixture::TearDown();
    }
    // Makes a catcher that listens for one event of the "universe" object. The fixture owns it and
    // frees it in TearDown, so a test must not delete it. What lands in caught starts with the
    // event's own name, not with the handler name "onCaught".
    EventCatcher* catchOnUniverse(const char* event) {
        auto* catcher = new EventCatcher("catcher");
        catchers_.push_back(catcher);
        EXPECT_TRUE(catcher->createScriptState()->catchEvent("universe", event, "onCaught"));
        return catcher;
    }

private:
    std::vector<EventCatcher*> catchers_;
};

TEST_F(Wiring, AnAssembledScriptRuns) {
    const kasm::AssembleResult assembled = kasm::assemble(kScript);
    ASSERT_TRUE(assembled.ok) << assembled.error;
    auto* object = new TKelnoVar(TString("wiring"));
    currentUniverse->addObject(object);
    object->loadCompiledScript(assembled.code());
    object->receiveEvent(static_cast<script_event>(findScriptEvent("playerenters")));
    // The script clock is set to the present before the tick, and the result is looked up only
    // after that tick.
    currentUniverse->scriptTime = getAbsoluteTime();
    currentUniverse->tick();
    // The script's result is an object of its own, apart from "wiring" which carries the script.
    TKelnoVar* ran = currentUniverse->findVar("wiringran");
    ASSERT_NE(ran, nullptr);
    EXPECT_EQ(ran->readFloat(), 7);
    currentUniverse->removeObject(object);
    object->destroy();
    delete object;
}

TEST_F(Wiring, AnUpdatedCatalogueIsReadAgain) {
    const std::string po = "msgid \"Warning\"\nmsgstr \"Warnung\"\n";
    const std::string path = dir.write("Documents/translations/client_de.po", po);
    notifyFileUpdated(TString(path.c_str()), false);
    addTranslationFile("de", TString(path.c_str()));
    setCurrentLanguage("de");
    ASSERT_EQ(std::string(translateText("Warning").text()), "Warnung");

    dir.write("Documents/translations/client_de.po", "msgid \"Warning\"\nmsgstr \"Achtung\"\n");
    // Nothing adds the file or sets the language again, so this notice alone must turn "Warnung"
    // into "Achtung".
    notifyFileUpdated(TString(path.c_str()), true);
    EXPECT_EQ(std::string(translateText("Warning").text()), "Achtung");
}

TEST_F(Wiring, AQueuedLogRecordReachesItsCatcherAtTheNextGameTimer) {
    EventCatcher* catcher = catchOnUniverse("onLogMessage");
    queueLogRecord("from the engine", 0, 0.5, 0, "net");
    // Queueing alone raises no event; the record waits until Game_Timer runs below.
    EXPECT_TRUE(catcher->caught.empty());
    Game_Timer(createGame());
    EXPECT_EQ(catcher->caught, (std::vector<std::string>{"onlogmessage from the engine"}));
}

TEST_F(Wiring, AnUpdatedLevelFileRaisesItsEvent) {
    EventCatcher* catcher = catchOnUniverse("onLevelFileUpdated");
    const std::string path = dir.write("Documents/levels/start.nw", "level");
    notifyFileUpdated(TString(path.c_str()), false);
    // The event arrives during the notice itself, with no timer or tick. Its parameter is the path
    // below the documents folder: ".../Documents/levels/start.nw" gives "levels/start.nw".
    EXPECT_EQ(catcher->caught, (std::vector<std::string>{"onlevelfileupdated levels/start.nw"}));
}

TEST_F(Wiring, TheLocalPlayerHooksAnswer) {
    ASSERT_NE(localPlayer(), nullptr);
    EXPECT_EQ(scriptLocalPlayers().localPlayer(), localPlayer());
    // The count is asserted first, so that get(0) below has an entry to return.
    ASSERT_EQ(scriptLocalPlayers().localPlayerList()->count(), 1);
    EXPECT_EQ(scriptLocalPlayers().localPlayerList()->get(0), localPlayer());
}

TEST_F(Wiring, FreeingAllResourcesEmptiesImagesFontsThenSounds) {
    // Static because a member function of a local struct cannot use the automatic variables of the
    // test around it. It is set again on the next line, since a static keeps its value when the
    // test is repeated in one process.
    static bool cachesEmptyBeforeSounds = false;
    cachesEmptyBeforeSounds = false;
    struct CachesAtSoundClear : client_test::RecordingShell {
        void clearSoundCache() override {
            // Samples both caches at the moment the sounds are cleared; checking them after the
            // call could not show the order.
            cachesEmptyBeforeSounds = imageCache()->count() == 0 && fontTable()->count() == 0;
            client_test::record("clearSoundCache");
        }
    } sound;
    ScopedSeam<PlatformShell> soundSeam(sound);
    ASSERT_NE(findOrCreateTexture("portrait.png"), nullptr);
    const SystemFontLookup saved = systemFontLookup;
    // The lookup is a global function pointer. It is swapped for one that gives a fixed font file
    // and put back as soon as the font is loaded, so later code finds the original again.
    systemFontLookup = [](const TString&, const TString&) {
        return TString("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    };
    // Called only for its side effect: measuring the text puts a font into the table.
    getFontTextHeight("Sans", 24, "");
    systemFontLookup = saved;
    // Both caches must hold something first, or finding them empty later would prove nothing.
    ASSERT_GT(imageCache()->count(), 0);
    ASSERT_GT(fontTable()->count(), 0);
    // Drops whatever the preparation recorded, so that the list compared below holds only calls
    // made by freeAllResources.
    calls().clear();

    graphicsResources().freeAllResources();
    EXPECT_EQ(calls(), (std::vector<std::string>{"clearSoundCache"}));
    EXPECT_TRUE(cachesEmptyBeforeSounds);
}

TEST_F(Wiring, TheBuildTimeIsAScriptFunction) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty("Zerazuzev_getBuildTime");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->function, nullptr);
    // Called directly with no arguments, without a script. Only the shape of the result is
    // checked, a value of letter 's' with 20 characters, not the text itself.
    const TNativeValue result = entry->function({});
    EXPECT_EQ(result.letter, 's');
    EXPECT_EQ(result.text.length(), 20);
}

}  // namespace
