// Running the built-in start scripts: an assembled script, compressed the way the build stores
// it, run on its named object in a started client's universe.
#include <gtest/gtest.h>

#include <string>

#include "base/Compression.h"
#include "client/StartScriptData.h"
#include "client/StartScripts.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "session/ChatBar.h"
#include "session/Game.h"
#include "session/Session.h"
#include "session/tests/ClientTestSupport.h"
#include "tools/kasm/Kasm.h"

namespace {

using client_test::ClientFixture;

// Counts its runs in the object "startruns".
const char* const kCounter = R"(
        .events playerenters
        name "playerenters"
        num
        jf done
        name "startruns"
        inc
  done: pushn 0
        ret
)";

// Each test runs the same compressed counter script, so runs() tells how often a call really
// executed it.
class StartScript : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        ASSERT_TRUE(clientStart("/opt/kelno/kelno"));
        ASSERT_NE(currentUniverse, nullptr);
        const kasm::AssembleResult assembled = kasm::assemble(kCounter);
        ASSERT_TRUE(assembled.ok) << assembled.error;
        const TString code = assembled.code();
        compressed = zlibCompressToString(code.text(), code.length(), nullptr, 0);
        ASSERT_FALSE(compressed.isEmpty());
    }
    // Each object leaves the universe before it is destroyed and deleted, so the universe keeps no
    // pointer to freed memory. A name that is not found is skipped, since some tests never make
    // "StartScript_Test" or "startruns".
    void TearDown() override {
        for (const char* name : {"StartScript_Test", "startruns"}) {
            if (TKelnoVar* object = currentUniverse->findVar(name)) {
                currentUniverse->removeObject(object);
                object->destroy();
                delete object;
            }
        }
        ClientFixture::TearDown();
    }
    // A missing counter reads as 0, the same as a script that has not run yet.
    double runs() {
        TKelnoVar* counter = currentUniverse->findVar("startruns");
        return counter ? counter->readFloat() : 0;
    }
    // Points into the buffer of compressed, so it holds only while that string stays unchanged.
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(compressed.text()); }
    TString compressed;
};

TEST_F(StartScript, MakesTheObjectAndRunsBeforeReturning) {
    ASSERT_TRUE(runStartScript("StartScript_Test", bytes(), compressed.length()));
    TKelnoVar* object = currentUniverse->findVar("StartScript_Test");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(object->protectionLevel, 2);
    // No tick comes between the call and this check, so a count of 1 means the handler ran inside
    // runStartScript.
    EXPECT_EQ(runs(), 1);
    // An existing object runs again.
    ASSERT_TRUE(runStartScript("StartScript_Test", bytes(), compressed.length()));
    // The same pointer means the second run reused the object instead of replacing it, and the
    // count goes from 1 to 2.
    EXPECT_EQ(currentUniverse->findVar("StartScript_Test"), object);
    EXPECT_EQ(runs(), 2);
}

TEST_F(StartScript, TheProfilesObjectIsNeverRegistered) {
    ASSERT_TRUE(runStartScriptOnce("StartScript_Profiles", bytes(), compressed.length()));
    EXPECT_EQ(currentUniverse->findVar("StartScript_Profiles"), nullptr);
    // The count survives because the script keeps it in "startruns", a separate object in the
    // universe.
    EXPECT_EQ(runs(), 1);
}

TEST_F(StartScript, BrokenDataLogsOneLine) {
    const uint8_t garbage[] = {1, 2, 3, 4};
    EXPECT_FALSE(runStartScript("StartScript_Test", garbage, 4));
    EXPECT_FALSE(runStartScriptOnce("StartScript_Test", nullptr, 0));
    // One line for the four garbage bytes and one for the null data of length 0 make 2.
    EXPECT_EQ(log.texts("scripts").size(), 2u);
    EXPECT_EQ(currentUniverse->findVar("StartScript_Test"), nullptr);
}

TEST_F(StartScript, SetChatEmptiesTheChatBar) {
    // TearDown knows nothing of this object, so the test removes and deletes it itself at the end.
    auto* bar = new TKelnoVar(TString("ChatBar"));
    currentUniverse->addObject(bar);
    bar->setMemberString("text", "hello");
    createGame();
    setChatFromScript("hello");
    // The bar held "hello" and the same text was sent as chat, so only the emptying by the session
    // can leave "" here.
    EXPECT_EQ(std::string(bar->getMemberString("text").text()), "");
    currentUniverse->removeObject(bar);
    bar->destroy();
    delete bar;
}

TEST_F(StartScript, EveryStoredScriptUncompressesToCode) {
    for (const char* name :
         {"StartScript_Profiles", "StartScript_MessageBoxDialog", "StartScript_SelectFileDialog",
          "StartScript_SetupDialog", "StartScript_KelnoGui", "StartScript_KelnoGui3D"}) {
        const StartScriptBlob* blob = findStartScript(name);
        // Stops the test before a null blob is read; the length check below lets the remaining
        // names go on.
        ASSERT_NE(blob, nullptr) << name;
        const TString code = zlibUncompress(blob->data, blob->length, nullptr, 0);
        EXPECT_GT(code.length(), 0) << name;
    }
    EXPECT_EQ(findStartScript("StartScript_Missing"), nullptr);
}

}  // namespace
