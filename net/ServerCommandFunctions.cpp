/*
 * Implements the script commands that send texts, triggers and file requests to the server, write
 * to the log and load classes. A handler reads its arguments, applies its own checks and passes
 * the work to the current client or, for some commands in hosted mode, to the host program.
 * Commands that need the client quietly do nothing when there is none. requesttext and sendtext
 * take the sender's name from the weapon whose script is running, so they have no effect when
 * called from any other object.
 */
#include "net/ServerCommandFunctions.h"

#include <span>

#include "base/Log.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/Host.h"
#include "client/SessionState.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "script/ScriptNative.h"
#include "script/TScript.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/TCompiledScript.h"

namespace {

using Args = std::span<const TNativeValue>;

// With this many class scripts in the universe, loadclass makes no more.
constexpr int maxClasses = 10000;
// The local player's feature bit that lets its scripts write to the console.
constexpr uint32_t featureScriptEcho = 0x8000;

// Handlers ask for fixed indexes without checking args.size(), so a missing argument is left to
// argument() to handle. Use the returned reference only during the handler's call.
const TString& text(Args args, size_t index) {
    return argument(args, index).asText();
}

// The object whose script is running now; null when none.
TKelnoVar* runningObject() {
    TScriptUniverse* universe = currentUniverse;
    return universe && universe->machine ? universe->machine->currentObject : nullptr;
}

// The weapon whose script is running, which names itself as the sender of text requests and
// commands; null for any other object. The engine's own weapon never sends either.
TKelnoVar* sendingWeapon() {
    // Allocated once and never deleted, so the reference stays valid even while static objects are
    // being destroyed at exit. The comparison below ignores case.
    static const TString& engineWeapon = *new TString("kelnoengine");
    TKelnoVar* object = runningObject();
    if (!object || !scriptActors().isServerWeapon(object)) return nullptr;
    return object->name.equalsNoCase(engineWeapon) ? nullptr : object;
}

// In hosted mode, the request kinds outside the host's list go to the host, not the server.
bool goesToHost(const TString& kind) {
    return hostedMode() && requestKinds().indexOf(kind) < 0;
}

TNativeValue requestTextFunction(Args args) {
    static const TString& clientRc = *new TString("clientrc");
    TKelnoVar* weapon = sendingWeapon();
    if (!weapon) return {};
    const TString& kind = text(args, 0);
    const TString& option = text(args, 1);
    // This check comes before the choice of route, so it guards both the host and the server path.
    // The match is exact, including case.
    if (kind == clientRc) {
        // The rights byte is signed: a level above 127 reads negative and has none.
        if (static_cast<int8_t>(weapon->protectionLevel) <= 0) {
            // The request is dropped either way; the message is written only when the weapon has a
            // script state to report it against.
            if (weapon->scriptState)
                machineServices().scriptDebugMessage(weapon->scriptState,
                                                     "Unauthorized attempt to use clientrc");
            return {};
        }
    }
    if (goesToHost(kind)) {
        // The host receives the action as part of the kind: "profile" goes out as "getprofile".
        // The server path below sends the kind unchanged. The last field is empty because a
        // request carries no data.
        hostProgram().sendText(weapon->name, "get" + kind, option, TString());
        return {};
    }
    if (TClient* client = currentClient()) client->requestText(weapon->name, kind, option);
    return {};
}

TNativeValue sendTextFunction(Args args) {
    const TString& kind = text(args, 0);
    const TString& option = text(args, 1);
    TKelnoVar* data = argument(args, 2).asObject();
    // Without a data object only these kinds go on, with an empty data text: "addfriend" passes,
    // "profile" is dropped.
    if (!data && !kind.startsWith("add") && !kind.startsWith("delete") && kind != "irc" && kind != "lister")
        return {};
    TKelnoVar* weapon = sendingWeapon();
    if (!weapon) return {};
    const TString dataText = data ? data->readString() : TString();
    if (goesToHost(kind)) {
        // Kinds that already begin with a verb keep their name, others gain "set": "addfriend"
        // stays, "profile" becomes "setprofile". "change" counts as a verb here but not in the
        // check above, so a "change" kind still needs a data object.
        const bool named = kind.startsWith("add") || kind.startsWith("delete") || kind.startsWith("change");
        hostProgram().sendText(weapon->name, named ? kind : "set" + kind, option, dataText);
        return {};
    }
    if (TClient* client = currentClient()) client->sendText(weapon->name, kind, option, dataText);
    return {};
}

// Unlike the other commands, this one does not choose a route: in hosted mode with a client, the
// text goes both to the server and to the host.
TNativeValue sendToRcFunction(Args args) {
    if (TClient* client = currentClient()) client->sendToRC(text(args, 0));
    if (hostedMode()) hostProgram().sendRequest("trigger", "rc,," + text(args, 0));
    return {};
}

TNativeValue triggerServerFunction(Args args) {
    const TString& kind = text(args, 0);
    const TString& parameters = text(args, 1);
    const bool npc = kind == "npc";
    if (!npc && kind != "weapon" && kind != "gui") return {};
    if (hostedMode()) {
        hostProgram().sendRequest("trigger", kind + "," + parameters);
        return {};
    }
    // "weapon" and "gui" both become "serverside", whereas the host is told the kind itself. Both
    // action names begin with "server", which keeps sendTriggerAction from also sending the
    // datagram to the level. For kind "npc" and parameters "a,b" the packet ends in
    // "servernpc,a,b".
    if (TClient* client = currentClient())
        client->sendTriggerAction(nullptr, 0, 0, npc ? "servernpc" : "serverside", parameters);
    return {};
}

// A full path may be given: the client sends only what getFileName returns for it.
TNativeValue requestFileDeletionFunction(Args args) {
    if (TClient* client = currentClient()) client->requestFileDeletion(text(args, 0));
    return {};
}

TNativeValue requestFileRenameFunction(Args args) {
    if (TClient* client = currentClient()) client->requestFileRename(text(args, 0), text(args, 1));
    return {};
}

TNativeValue requestFilesMoveFunction(Args args) {
    if (TClient* client = currentClient()) client->requestFilesMove(text(args, 0), text(args, 1));
    return {};
}

// Only a file the user offered (picked) may leave, and only once: a script cannot send any other
// file of the device to the server.
TNativeValue uploadFileFunction(Args args) {
    TClient* client = currentClient();
    const TString& path = text(args, 0);
    // takeOfferedFile uses up the offer as it tests it, so call it once per upload. The client
    // test stands first because the offers are kept by the client.
    if (client && client->takeOfferedFile(path)) client->uploadFile(path);
    return {};
}

TNativeValue echoFunction(Args args) {
    TKelnoVar* local = localPlayer();
    // The feature bit is required only when a local player exists; before that, the text is logged
    // unchecked.
    if (local && (scriptActors().enabledFeatures(local) & featureScriptEcho) == 0) return {};
    logMessage(text(args, 0), 1.0, 0.0, 1.0, "echo");
    return {};
}

TNativeValue loadClassFunction(Args args) {
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return {};
    // The limit is tested before the name is looked up, so at 10000 classes the call does nothing
    // even for a class that is already there. With 9999 it still goes through.
    if (universe->classes && universe->classes->count() >= maxClasses) return {};
    universe->getClass(text(args, 0), true);
    return {};
}

TNativeValue isClassLoadedFunction(Args args) {
    TScriptUniverse* universe = currentUniverse;
    TScript* cls = universe ? universe->findClass(text(args, 0)) : nullptr;
    if (!cls) return TNativeValue::ofBool(false);
    TCompiledScript* compiled = vm::asCompiledScript(cls);
    // Being found is not enough: a class counts as loaded only when it waits for nothing more.
    // Compiled scripts track this through their pending classes, other scripts through the pending
    // counter.
    return TNativeValue::ofBool(compiled ? !compiled->hasPendingClasses() : cls->pending == 0);
}

TNativeValue isAdminGuildFunction(Args args) {
    return TNativeValue::ofBool(isStaffGuild(text(args, 0)));
}

}  // namespace

void registerServerCommandFunctions() {
    // In the argument string each 's' is a text; the 'X' of sendtext is the data argument, which
    // its handler reads as an object.
    new TScriptProperty("requesttext", 'v', "ss", requestTextFunction);
    new TScriptProperty("sendtext", 'v', "ssX", sendTextFunction);
    new TScriptProperty("sendtorc", 'v', "s", sendToRcFunction);
    new TScriptProperty("triggerserver", 'v', "ss", triggerServerFunction);
    new TScriptProperty("requestfiledeletion", 'v', "s", requestFileDeletionFunction);
    new TScriptProperty("requestfilerename", 'v', "ss", requestFileRenameFunction);
    new TScriptProperty("requestfilesmove", 'v', "ss", requestFilesMoveFunction);
    new TScriptProperty(
        "uploadfile", 'v', "s", uploadFileFunction,
        "uploads a file, you must provide the full path provided by an onDropFiles() event, also "
        "this will only work if the scripted RC has currently a file browser window open; once the "
        "file is uploaded an onFilesUploaded event will be invoked");
    // This name and savelog share one handler, so both write a line to the log and both depend on
    // the same feature bit.
    new TScriptProperty("sendrpgmessage", 'v', "s", echoFunction);
    new TScriptProperty("savelog", 'v', "s", echoFunction);
    new TScriptProperty("loadclass", 'v', "s", loadClassFunction);
    new TScriptProperty("isClassLoaded", 'b', "s", isClassLoadedFunction);
    new TScriptProperty("isadminguild", 'b', "s", isAdminGuildFunction);
}
