// The script classes "GuiPMCtrl" and "GuiPMHistoryCtrl" on "GuiMLTextCtrl" and "GuiPMEditCtrl"
// on "GuiMLTextEditCtrl": each drops the members that read or write the text and adds the
// methods that take a player object; and their creators.
#include <memory>

#include "actors/TServerPlayer.h"
#include "base/Log.h"
#include "base/TList.h"
#include "richtext/GuiPMCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

// Scripts can neither read nor set the text of a private-message control.
constexpr const char* kTextMembers[] = {"text",    "addText",  "getLine", "getLines",
                                        "getText", "setLines", "setText"};

// Works on the table handed in, which is the derived class's own, so the names are dropped for
// that control and not for plain rich-text controls.
void hideTextMembers(TProperties* table) {
    for (const char* name : kTextMembers) table->hideProperty(name);
}

// The control a method was called on arrives as args[0]. An empty span, a null object or a control
// of another class gives null, and the callers then return without doing anything.
template <class Control>
Control* controlArg(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : dynamic_cast<Control*>(args[0].asObject());
}

// The player argument (an NPC is a player too); null for anything else.
TServerPlayer* playerArg(std::span<const TNativeValue> args) {
    // The script's first argument is args[1], behind the control, so the size must be at least 2
    // before it is read.
    return args.size() < 2 ? nullptr : dynamic_cast<TServerPlayer*>(args[1].asObject());
}

// Builds one line for the "scripterrors" log from class, control name and reason: a GuiPMCtrl
// named Chat gives "GuiPMCtrl Chat: cannot add PM for non-existing player". The control must not
// be null, as its name is read.
void refusePlayer(const char* classWord, GuiControl* control, const char* message) {
    logMessage(TString(classWord) + " " + control->name + ": " + message, 0.5, 0, 0, "scripterrors");
}

// --- GuiPMCtrl ---------------------------------------------------------------------------------------------

TNativeValue addPMMethod(std::span<const TNativeValue> args) {
    GuiPMCtrl* c = controlArg<GuiPMCtrl>(args);
    if (!c) return {};
    if (TServerPlayer* player = playerArg(args)) {
        c->addPM(player);
    } else {
        // The text stays as it was; the script gets a log line instead of an error value.
        refusePlayer("GuiPMCtrl", c, "cannot add PM for non-existing player");
    }
    return {};
}

TNativeValue showPMMethod(std::span<const TNativeValue> args) {
    GuiPMCtrl* c = controlArg<GuiPMCtrl>(args);
    if (!c) return {};
    if (TServerPlayer* player = playerArg(args)) {
        c->showPM(player);
    } else {
        refusePlayer("GuiPMCtrl", c, "cannot show PM for non-existing player");
    }
    return {};
}

TNativeValue clearViewMethod(std::span<const TNativeValue> args) {
    if (GuiPMCtrl* c = controlArg<GuiPMCtrl>(args)) c->clear();
    return {};
}

// In the signatures "o" stands for the one object the script passes and "" for no argument; the
// control itself is not counted, though it takes args[0]. The 'v' methods return an empty value.
TProperties* makeViewTable() {
    auto* t = new TProperties("GuiPMCtrl", "GuiMLTextCtrl");
    hideTextMembers(t);
    t->addMethod("addPM", 'v', "o", addPMMethod);
    t->addMethod("clear", 'v', "", clearViewMethod);
    t->addMethod("showPM", 'v', "o", showPMMethod);
    return t;
}

// --- GuiPMEditCtrl
// -------------------------------------------------------------------------------------------

TNativeValue clearInputMethod(std::span<const TNativeValue> args) {
    if (GuiPMEditCtrl* c = controlArg<GuiPMEditCtrl>(args)) c->clear();
    return {};
}

TNativeValue sendPMMethod(std::span<const TNativeValue> args) {
    GuiPMEditCtrl* c = controlArg<GuiPMEditCtrl>(args);
    if (!c) return {};
    TServerPlayer* player = playerArg(args);
    // A missing player has to stop here: passing a null list on would send the text to everybody.
    if (!player) {
        refusePlayer("GuiPMEditCtrl", c, "cannot send PM to non-existing player");
        return {};
    }
    // The list lives on the stack and serves this one call, so sendToPlayers sees exactly one
    // recipient.
    TList one;
    one.add(player);
    c->sendToPlayers(&one);
    return {};
}

// The players of the array, each once in the order given; without any, every player.
TNativeValue sendMassPMMethod(std::span<const TNativeValue> args) {
    GuiPMEditCtrl* c = controlArg<GuiPMEditCtrl>(args);
    if (!c) return {};
    TList players;
    // A missing argument or one that is not an object skips the loop and leaves the list empty.
    if (TKelnoVar* array = args.size() < 2 ? nullptr : args[1].asObject()) {
        const int count = array->getArraySize();
        for (int i = 0; i < count; ++i) {
            auto* player = dynamic_cast<TServerPlayer*>(array->getArrayCellObject(i));
            // The cast drops empty cells and objects that are not players, and indexOf drops
            // repeats: cells A, null, B, A leave A, B.
            if (player && players.indexOf(player) < 0) players.add(player);
        }
    }
    // An array without a single player ends up here like no array at all: the null list selects
    // every player. The typed text stays in the input afterwards; scripts call clear to empty it.
    c->sendToPlayers(players.isEmpty() ? nullptr : &players);
    return {};
}

TProperties* makeInputTable() {
    auto* t = new TProperties("GuiPMEditCtrl", "GuiMLTextEditCtrl");
    hideTextMembers(t);
    t->addMethod("clear", 'v', "", clearInputMethod);
    t->addMethod("sendPM", 'v', "o", sendPMMethod);
    t->addMethod("sendMassPM", 'v', "o", sendMassPMMethod);
    return t;
}

// --- GuiPMHistoryCtrl
// -----------------------------------------------------------------------------------------

TNativeValue showHistoryMethod(std::span<const TNativeValue> args) {
    GuiPMHistoryCtrl* c = controlArg<GuiPMHistoryCtrl>(args);
    if (!c) return {};
    if (TServerPlayer* player = playerArg(args)) {
        c->showHistory(player);
    } else {
        refusePlayer("GuiPMHistoryCtrl", c, "cannot show PM history for non-existing player");
    }
    return {};
}

TProperties* makeHistoryTable() {
    auto* t = new TProperties("GuiPMHistoryCtrl", "GuiMLTextCtrl");
    hideTextMembers(t);
    t->addMethod("showHistory", 'v', "o", showHistoryMethod);
    return t;
}

}  // namespace

// Never destroyed: controls may point at them while other statics are torn down.
TProperties* GuiPMCtrl::table() {
    // Built on the first call and shared from then on, so the constructor and the registration
    // work with the same table.
    static TProperties* const instance = makeViewTable();
    return instance;
}

TProperties* GuiPMEditCtrl::table() {
    static TProperties* const instance = makeInputTable();
    return instance;
}

TProperties* GuiPMHistoryCtrl::table() {
    static TProperties* const instance = makeHistoryTable();
    return instance;
}

// The three creators hand back a new control by bare pointer and keep no reference to it.
TKelnoVar* createGuiPMCtrl(const TString& name) {
    return new GuiPMCtrl(name);
}

TKelnoVar* createGuiPMEditCtrl(const TString& name) {
    return new GuiPMEditCtrl(name);
}

TKelnoVar* createGuiPMHistoryCtrl(const TString& name) {
    return new GuiPMHistoryCtrl(name);
}

// Has no guard of its own against a second run; installRichText calls it once, after the two base
// classes are registered.
void registerGuiPMControls() {
    // Merged parents first, down the chain, as for the bases.
    GuiControl::table()->resolveParent();
    GuiMLTextCtrl::table()->resolveParent();
    // Needed before GuiPMEditCtrl's table below, whose parent this is; the two views hang directly
    // on GuiMLTextCtrl.
    GuiMLTextEditCtrl::table()->resolveParent();
    GuiPMCtrl::table()->resolveParent();
    // Each creator is made only after its class's table has been merged, so a control created by
    // type name finds the inherited members in place.
    new TObjectCreator("GuiPMCtrl", createGuiPMCtrl);
    GuiPMEditCtrl::table()->resolveParent();
    new TObjectCreator("GuiPMEditCtrl", createGuiPMEditCtrl);
    GuiPMHistoryCtrl::table()->resolveParent();
    new TObjectCreator("GuiPMHistoryCtrl", createGuiPMHistoryCtrl);
}
