// The chat and message packets net handles itself: the remote-control chat and folder log
// events, administrator message boxes, console lines and flag variables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FileUpdates.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "net/TClient.h"
#include "net/tests/RecordingWorld.h"
#include "script/TKelnoVar.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace server_messages_test {

using namespace net_test;

namespace {

class ServerMessages : public ::testing::Test {
protected:
    ServerMessages() {
        recordUniverseEvents(true);
        EXPECT_TRUE(connectClient("Main", "127.0.0.1", 0));
        client = currentClient();
        // Emptied after connecting, so that a test can compare the whole list and not just its
        // tail.
        worldCalls().clear();
    }

    void give(int id, const std::string& data) {
        client->dispatch(id, TString(data.data(), static_cast<int>(data.size())));
    }

    RecordingWorld world;
    TClient* client = nullptr;
};

TEST_F(ServerMessages, ChatAndFolderLogRaiseTheirEvents) {
    give(74, "admin: hi, all");
    // Empty data still raises the event, with one empty argument. The comma in the chat text above
    // likewise does not split it into two arguments.
    give(67, "");
    give(67, "folder levels: x.kelno");
    EXPECT_EQ(worldCalls(),
              (std::vector<std::string>{"event onRCChat(\"admin: hi, all\",)", "event onFolderLog(\"\",)",
                                        "event onFolderLog(\"folder levels: x.kelno\",)"}));
}

TEST_F(ServerMessages, AdministratorMessagesShowInABoxLineByLine) {
    // The host takes the client's message boxes.
    struct Boxes final : HostProgram {
        bool showMessageBox(const TString& title, const TString& text, bool quit) override {
            // Title, text and the quit flag become one string, so one comparison covers all three;
            // these messages end in 0, as they do not ask to quit.
            shown.push_back(str(title) + "|" + str(text) + "|" + (quit ? "1" : "0"));
            return true;
        }
        std::vector<std::string> shown;
    } boxes;
    ScopedSeam<HostProgram> seam(boxes);
    // No box for an empty message: three packets go out here and two boxes are expected.
    give(35, "");
    // The byte A7 separates lines. A hex escape in C++ takes in every hex digit that follows, so
    // text starting with a digit or a to f right after it would need a split literal.
    give(35, "Server restart\xA7in 5 minutes");
    give(35, "\xA7\xA7x");
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Administrator Message|Server restart\nin 5 minutes|0",
                                                     "Administrator Message|\n\nx|0"}));

    // The title speaks the user's language.
    testing_support::TempDir folder;
    const std::string catalogue = folder.write(
        "client_de.po", "msgid \"Administrator Message\"\nmsgstr \"Nachricht der Verwaltung\"\n");
    notifyFileUpdated(TString(catalogue.c_str()), false);
    addTranslationFile("de", TString(catalogue.c_str()));
    setCurrentLanguage("de");
    boxes.shown.clear();
    give(35, "Hallo");
    // Language and catalogue are global state, so they are reset before the test ends.
    resetTranslations();
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Nachricht der Verwaltung|Hallo|0"}));
}

TEST_F(ServerMessages, ServerLogTokensBecomeGameLines) {
    testing_support::LogCapture log;
    // The quotes keep the second token whole and are dropped; the comma at the end opens a third,
    // empty token, which is logged too.
    give(179, "first,\"second, with a comma\",");
    EXPECT_EQ(log.texts("game"), (std::vector<std::string>{"first", "second, with a comma", ""}));
    // Empty data adds no line, so the count stays at 3.
    give(179, "");
    EXPECT_EQ(log.texts("game").size(), 3u);
}

TEST_F(ServerMessages, FlagsAreSetOnTheLocalPlayerAndRaiseTheLoginStage) {
    struct LocalPlayer final : ScriptLocalPlayers {
        TKelnoVar* localPlayer() override { return &player; }
        TKelnoVar player{TString("local")};
    } local;
    // Declared after the object it refers to, and so destroyed before it.
    ScopedSeam<ScriptLocalPlayers> seam(local);
    auto flag = [&local](const char* name) {
        TKelnoVar* var = local.player.findVar(TString(name));
        // "(none)" tells a missing variable from one holding an empty string: a cleared flag
        // stays, with "" as its value.
        return var ? str(var->readString()) : std::string("(none)");
    };

    give(31, "quest");
    EXPECT_EQ(client->loginStage, 0) << "clearing raises nothing";
    // A flag without "=" gets the value 1; with "=", the part behind it is the value. Setting
    // lifts the stage to 2.
    give(28, "quest");
    EXPECT_EQ(client->loginStage, 2);
    EXPECT_EQ(flag("quest"), "1");
    give(28, "door=open");
    EXPECT_EQ(flag("door"), "open");
    give(31, "door");
    EXPECT_EQ(flag("door"), "");
    client->loginStage = 4;
    give(28, "x");
    EXPECT_EQ(client->loginStage, 4) << "only raised";
}

}  // namespace
}  // namespace server_messages_test
