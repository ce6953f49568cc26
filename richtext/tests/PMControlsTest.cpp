// The private-message controls: their script tables (the text members gone, the rest kept),
// filling the views from a player, sending what was typed, the refusals, and the rule that views
// of other players' text fetch no image from an address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/ChatPackets.h"
#include "actors/tests/ChatTestWorld.h"
#include "base/TStringList.h"
#include "richtext/GuiPMCtrl.h"
#include "richtext/PMFormatting.h"
#include "richtext/THTMLLayout.h"
#include "richtext/tests/MarkupTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/StringHelpers.h"
#include "vm/tests/KasmSupport.h"

namespace pm_controls_test {
namespace {

using testing_support::bytes;

// Calls the method of the control's class table with the arguments, as a script would.
void callMethod(TKelnoVar* control, const char* method, std::vector<TNativeValue> arguments = {}) {
    TScriptProperty* entry = control->classTable->findProperty(TString(method));
    ASSERT_NE(entry, nullptr) << method;
    ASSERT_TRUE(entry->isMethod()) << method;
    arguments.insert(arguments.begin(), TNativeValue::ofObject(control));
    entry->function(arguments);
}

TNativeValue object(TKelnoVar* value) {
    return TNativeValue::ofObject(value);
}

TString waiting(std::initializer_list<const char*> lines) {
    TStringList list;
    for (const char* line : lines) list.add(TString(line));
    return list.joinTokens();
}

TEST(PMControlTables, TheTextMembersAreGoneAndTheRestStays) {
    const char* const hidden[] = {"text", "addText", "getLine", "getLines", "getText", "setLines", "setText"};
    const char* const kept[] = {"maxChars", "scrollToBottom",     "allowedtags", "disallowedtags",
                                "reflow",   "syntaxHighlighting", "extent",      "visible"};
    const struct {
        const char* name;
        const char* parent;
        std::vector<const char*> own;
        std::vector<const char*> absent;
    } rows[] = {
        {"GuiPMCtrl", "GuiMLTextCtrl", {"addPM", "clear", "showPM"}, {"autoindenting", "sendPM"}},
        {"GuiPMEditCtrl",
         "GuiMLTextEditCtrl",
         {"clear", "sendPM", "sendMassPM", "autoindenting", "tabspaces"},
         {"addPM"}},
        {"GuiPMHistoryCtrl", "GuiMLTextCtrl", {"showHistory"}, {"clear", "addPM"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TObjectCreator* creator = TObjectCreator::find(TString(row.name));
        ASSERT_NE(creator, nullptr);
        TProperties* table = TProperties::find(TString(row.name));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(bytes(table->parentName), row.parent);
        for (const char* name : hidden) EXPECT_EQ(table->findProperty(TString(name)), nullptr) << name;
        for (const char* name : kept) EXPECT_NE(table->findProperty(TString(name)), nullptr) << name;
        for (const char* name : row.own) EXPECT_NE(table->findProperty(TString(name)), nullptr) << name;
        for (const char* name : row.absent) EXPECT_EQ(table->findProperty(TString(name)), nullptr) << name;
    }
    // The bases keep their text members.
    EXPECT_NE(TProperties::find(TString("GuiMLTextCtrl"))->findProperty(TString("setText")), nullptr);
}

class PMControls : public ::testing::Test {
protected:
    void SetUp() override {
        richtext::resetSmileyTable();
        world.local().nick = "Me";
    }
    void TearDown() override { richtext::resetSmileyTable(); }

    static std::string textOf(const GuiMLTextCtrl& control) {
        return std::string(control.getBuffer(), static_cast<size_t>(control.getBufferLength()));
    }
    std::vector<std::string> refusals() { return world.log.texts("scripterrors"); }

    actors_test::ChatWorld world;
};

TEST_F(PMControls, TheViewTakesAPlayersWaitingMessages) {
    GuiPMCtrl view(TString("chat"));
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    ann.pmText = waiting({"one"});
    callMethod(&view, "addPM", {object(&ann)});
    EXPECT_EQ(textOf(view), "one");
    EXPECT_TRUE(ann.pmText.isEmpty());
    EXPECT_EQ(world.events(), (std::vector<std::string>{"onplayerchanges 7"}));

    // Nothing arrived: nothing appended and no event.
    callMethod(&view, "addPM", {object(&ann)});
    EXPECT_EQ(textOf(view), "one");
    EXPECT_TRUE(world.events().empty());
    // Two appended texts touch.
    ann.pmText = waiting({"two"});
    callMethod(&view, "addPM", {object(&ann)});
    EXPECT_EQ(textOf(view), "onetwo");
    EXPECT_EQ(view.cursorPos, 6);

    ann.pmText = waiting({"new"});
    callMethod(&view, "showPM", {object(&ann)});
    EXPECT_EQ(textOf(view), "new");
    callMethod(&view, "showPM", {object(&ann)});
    EXPECT_EQ(textOf(view), "");
    ann.pmText = waiting({"x"});
    callMethod(&view, "showPM", {object(&ann)});
    callMethod(&view, "clear");
    EXPECT_EQ(textOf(view), "");
    world.events();

    // An NPC is a player; anything else is refused with one line.
    TServerPlayer& npc = world.online(40, "npc", "Bot");
    npc.isNPC = true;
    npc.pmText = waiting({"beep"});
    callMethod(&view, "addPM", {object(&npc)});
    EXPECT_EQ(textOf(view), "beep");
    EXPECT_TRUE(world.events().empty()) << "no onPlayerChanges for an NPC";
    callMethod(&view, "addPM", {TNativeValue::ofText(TString("Ann"))});
    callMethod(&view, "showPM", {object(nullptr)});
    EXPECT_EQ(refusals(),
              (std::vector<std::string>{"GuiPMCtrl chat: cannot add PM for non-existing player",
                                        "GuiPMCtrl chat: cannot show PM for non-existing player"}));
    ASSERT_FALSE(world.log.lines().empty());
    EXPECT_EQ(world.log.lines().back().red, 0.5);
    EXPECT_EQ(textOf(view), "beep");
}

TEST_F(PMControls, TheInputSendsWhatWasTyped) {
    GuiPMEditCtrl input(TString("typed"));
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    TServerPlayer& bob = world.online(8, "bob", "Bob");
    TServerPlayer& gone = world.offline(9, "gone");
    const auto sent = [this] {
        std::vector<std::string> packets = world.client().sent(28);
        world.client().packets.clear();
        return packets;
    };
    const std::string toAnn = std::string{32, 33} + std::string{32, 39};  // one recipient, id 7
    (void)toAnn;

    input.setText("a\n", 2);
    callMethod(&input, "sendPM", {object(&ann)});
    const std::vector<std::string> one = sent();
    ASSERT_EQ(one.size(), 1u);
    // The one-element text "a", and the typed text stays.
    EXPECT_EQ(one[0].substr(one[0].size() - 1), "a");
    EXPECT_EQ(textOf(input), "a\n");

    input.setText("x, y\nz", 6);
    callMethod(&input, "sendPM", {object(&ann)});
    const std::vector<std::string> quoted = sent();
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_NE(quoted[0].find("\"x, y\",z"), std::string::npos) << quoted[0];

    callMethod(&input, "sendPM", {TNativeValue::ofText(TString("Ann"))});
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(refusals(),
              (std::vector<std::string>{"GuiPMEditCtrl typed: cannot send PM to non-existing player"}));
    EXPECT_EQ(world.log.lines().back().red, 0.5);
    EXPECT_EQ(world.log.lines().back().green, 0);

    // The same player twice: once, and as an ordinary message (no mass-message field).
    input.setText("hi", 2);
    TKelnoVar* twice = world.addObject("twice");
    twice->addArrayMember(TString())->writeObject(&ann);
    twice->addArrayMember(TString())->writeObject(&ann);
    callMethod(&input, "sendMassPM", {object(twice)});
    const std::vector<std::string> single = sent();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].find("Mass"), std::string::npos) << single[0];

    // No players in the argument: everybody of "allplayers".
    const std::string everybody = [&] {
        TList all;
        all.add(&ann);
        all.add(&bob);
        world.client().sendPrivateMessage(&all, TString("hi"));
        return sent().at(0);
    }();
    TKelnoVar* names = world.addObject("names");
    names->addArrayMember(TString())->writeString(TString("ann"));
    TKelnoVar* empty = world.addObject("empty");
    const struct {
        const char* name;
        TNativeValue argument;
    } toAll[] = {
        {"an empty array", object(empty)},
        {"a single player object", object(&ann)},
        {"an array of names", object(names)},
        {"a number", TNativeValue::ofInt(3)},
    };
    for (const auto& row : toAll) {
        callMethod(&input, "sendMassPM", {row.argument});
        EXPECT_EQ(sent(), (std::vector<std::string>{everybody})) << row.name;
    }
    // Players none of whom is online: nothing, and no fallback.
    TKelnoVar* offline = world.addObject("offline");
    offline->addArrayMember(TString())->writeObject(&gone);
    callMethod(&input, "sendMassPM", {object(offline)});
    EXPECT_TRUE(sent().empty());
    // An empty text sends nothing.
    callMethod(&input, "clear");
    EXPECT_EQ(textOf(input), "");
    callMethod(&input, "sendPM", {object(&ann)});
    EXPECT_TRUE(sent().empty());
}

TEST_F(PMControls, TheHistoryViewShowsTheStoredHistoryWithoutBody) {
    GuiPMHistoryCtrl history(TString("past"));
    EXPECT_EQ(bytes(history.getDisallowedTags()), "body");
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    history.setText("old", 3);
    callMethod(&history, "showHistory", {object(&ann)});
    EXPECT_EQ(textOf(history), "");
    ann.savePMToHistory("Opposite", waiting({"hello"}));
    callMethod(&history, "showHistory", {object(&ann)});
    EXPECT_EQ(textOf(history).substr(0, 25), "<font color=#ff0000>Ann (");
    callMethod(&history, "showHistory", {TNativeValue::ofInt(1)});
    EXPECT_EQ(
        refusals(),
        (std::vector<std::string>{"GuiPMHistoryCtrl past: cannot show PM history for non-existing player"}));
    // The other two keep every tag.
    EXPECT_EQ(bytes(GuiPMCtrl().getDisallowedTags()), "");
    EXPECT_EQ(bytes(GuiPMEditCtrl().getDisallowedTags()), "");
}

// A script that owns the controls: its "onPM" makes a view and an input on the first message and
// appends what arrived; "show" puts a player's waiting messages in the view's place; "reply"
// sends what was typed to a player. As a script writer writes
// function onPM(sender) {
//   if (!isObject("PMView")) { new GuiPMCtrl("PMView"); new GuiPMEditCtrl("PMInput"); }
//   PMView.addPM(sender);
// }
// function show(pl) { PMView.showPM(pl); }
// function reply(pl) { PMInput.sendPM(pl); }
const char* const kPMScript = R"(
        pushn 0
        ret
gotpm:  mark
        pushs "PMView"
        callf "isObject"
        jt made
        pushs "PMView"
        pushs "GuiPMCtrl"
        new
        pop
        pushs "PMInput"
        pushs "GuiPMEditCtrl"
        new
        pop
made:   mark
        params
        pushn 0
        elem
        name "PMView"
        obj
        callm "addPM"
        pop
        pushn 0
        ret
show:   mark
        params
        pushn 0
        elem
        name "PMView"
        obj
        callm "showPM"
        pop
        pushn 0
        ret
reply:  mark
        params
        pushn 0
        elem
        name "PMInput"
        obj
        callm "sendPM"
        pop
        pushn 0
        ret
        .func "onPM" gotpm
        .func "show" show
        .func "reply" reply
)";

TEST_F(PMControls, AScriptShowsArrivingMessagesAndSendsTheReply) {
    TKelnoVar* script = world.addObject("pmscript");
    script->createScriptState()->loadCode(vm_test::assembledBytes(kPMScript));
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    const std::string annId{32, 39};
    // A private message as the game server sends it: the sender's id, then the text.
    const auto arrives = [&](const char* text) {
        onPrivateMessage(world.client(), TString((annId + text).c_str()));
        script->scriptState->processEvents();
    };
    const auto view = [this] {
        return dynamic_cast<GuiPMCtrl*>(world.universe()->findVar(TString("PMView")));
    };
    const auto input = [this] {
        return dynamic_cast<GuiPMEditCtrl*>(world.universe()->findVar(TString("PMInput")));
    };

    arrives("Hello <kelnomsg>#n</kelnomsg>");
    ASSERT_NE(view(), nullptr);
    ASSERT_NE(input(), nullptr);
    EXPECT_EQ(textOf(*view()), "Hello Me");
    EXPECT_TRUE(ann.pmText.isEmpty());
    // The next message is appended, touching the first.
    arrives("again");
    EXPECT_EQ(textOf(*view()), "Hello Meagain");

    // "show" replaces the view with what waits; with nothing waiting it empties it.
    ann.pmText = waiting({"later"});
    script->callFunctionText(TString("show"), "o", static_cast<TKelnoVar*>(&ann));
    EXPECT_EQ(textOf(*view()), "later");
    script->callFunctionText(TString("show"), "o", static_cast<TKelnoVar*>(&ann));
    EXPECT_EQ(textOf(*view()), "");

    // "reply" sends the typed text to the player and leaves it in the input; a text where a
    // player belongs is refused with the control's line and sends nothing.
    input()->setText("Thanks, Ann!", 12);
    script->callFunctionText(TString("reply"), "o", static_cast<TKelnoVar*>(&ann));
    EXPECT_EQ(world.client().sent(28),
              (std::vector<std::string>{std::string{32, 33} + annId + "\"Thanks, Ann!\""}));
    EXPECT_EQ(textOf(*input()), "Thanks, Ann!");
    world.client().packets.clear();
    script->callFunctionText(TString("reply"), "s", "Ann");
    EXPECT_TRUE(world.client().sent(28).empty());
    EXPECT_EQ(refusals(),
              (std::vector<std::string>{"GuiPMEditCtrl PMInput: cannot send PM to non-existing player"}));
}

// Views of other players' text: an image or background whose source is an address is not
// fetched (the box shows nothing); file names still are.
class PMRemoteImages : public markup_test::MarkupLayout {};

TEST_F(PMRemoteImages, AddressesAreNotFetched) {
    layout_test::imageSizes()["http://example.org/x.png"] = {12, 9};
    layout_test::imageSizes()["smile.png"] = {12, 9};
    for (const bool remote : {true, false}) {
        SCOPED_TRACE(remote ? "any view" : "a message view");
        layout.remoteImages = remote;
        parse(
            "<body background=http://example.org/b.png><img src=http://example.org/x.png><img "
            "src=smile.png>");
        std::vector<std::string> images;
        // The boxes, newest first.
        for (const THTMLBox* box = layout.boxes; box; box = box->next)
            images.insert(images.begin(), bytes(box->image));
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0] == "http://example.org/x.png", remote);
        EXPECT_EQ(images[0].empty(), !remote);
        EXPECT_EQ(images[1], "smile.png");
        EXPECT_EQ(layout.bgImage.isEmpty(), !remote);
    }
    for (GuiMLTextCtrl* view :
         {static_cast<GuiMLTextCtrl*>(new GuiPMCtrl()), static_cast<GuiMLTextCtrl*>(new GuiPMEditCtrl()),
          static_cast<GuiMLTextCtrl*>(new GuiPMHistoryCtrl())}) {
        EXPECT_FALSE(view->getLayout()->remoteImages);
        delete view;
    }
    EXPECT_TRUE(GuiMLTextCtrl().getLayout()->remoteImages);
}

}  // namespace
}  // namespace pm_controls_test
