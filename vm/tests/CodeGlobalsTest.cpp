// The event tables and the global switch of the compiled-code units.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TStringList.h"
#include "script/ScriptSwitches.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"
#include "vm/Install.h"
#include "vm/ScriptEvents.h"
#include "vm/TCallStackEntry.h"

// Everything below is local to this file (the tests build in unity batches).
namespace code_globals_test {

namespace {

using testing_support::bytes;

// An event's id is its position in this table, so an entry inserted or moved shifts the ids after
// it. The loader tests use those ids as bit numbers: onMouseDown sets bit 10 and onPlayAnimation
// sets bit 26 of nameEvents.
TEST(CodeGlobals, BuiltInEventNames) {
    // The empty strings hold ids 18 to 20, 23 and 24. They can't be dropped: without the first
    // three, playerleaves would move from 21 to 18 and washit from 22 to 19.
    const std::vector<std::string> expected = {"playerenters",
                                               "playertouchsme",
                                               "playertouchsother",
                                               "playerchats",
                                               "playerhurt",
                                               "playerdies",
                                               "playerlaysitem",
                                               "playerendsreading",
                                               "compusdied",
                                               "emoticon",
                                               "mousedown",
                                               "mouseup",
                                               "mousewheel",
                                               "exploded",
                                               "wasshot",
                                               "waspelt",
                                               "keypressed",
                                               "actionprojectile2",
                                               "",
                                               "",
                                               "",
                                               "playerleaves",
                                               "washit",
                                               "",
                                               "",
                                               "shapetrigger",
                                               "playanimation"};
    std::vector<std::string> names;
    // The loop runs to scriptEventCount, so comparing the two vectors fixes the number of ids at
    // 27 as well as the names and their order.
    for (int id = 0; id < scriptEventCount; ++id) names.push_back(bytes(scriptEventName(id)));
    EXPECT_EQ(names, expected);
    // The ids just outside the range, -1 and 27, give an empty name. An unused id inside the range
    // gives the same, so an empty name doesn't tell the two cases apart.
    EXPECT_TRUE(scriptEventName(-1).isEmpty());
    EXPECT_TRUE(scriptEventName(27).isEmpty());
    // The lookup is exact about case, while the loader still has to match a function called
    // onMOUSEDOWN, so that match can't rest on passing the name here unchanged. An empty name
    // finds nothing although the table has empty entries; otherwise it would give id 18.
    EXPECT_EQ(findScriptEvent("washit"), 22);
    EXPECT_EQ(findScriptEvent("WasHit"), -1);
    EXPECT_EQ(findScriptEvent(""), -1);
}

TEST(CodeGlobals, UniverseEventNames) {
    // These events are known by name rather than by a numbered bit: the loader turns a handler for
    // one of them into an event function of the object "universe". The order is compared too.
    const std::vector<std::string> expected = {"playerlogin",
                                               "playerlogout",
                                               "playerchanges",
                                               "pm",
                                               "toall",
                                               "rcchat",
                                               "remoteplayerchats",
                                               "rpgmessage",
                                               "mapclick",
                                               "mouseyawpitch",
                                               "folderlog",
                                               "serverlisterconnect",
                                               "openserverlist",
                                               "serverlogin",
                                               "packagesdownloaded",
                                               "updatepackagedownloaded",
                                               "packagesdownloadcomplete",
                                               "logmessage",
                                               "openlogwindow",
                                               "openoptionswindow",
                                               "openplayerpositionwindow",
                                               "openhelpwindow",
                                               "openprofilewindow",
                                               "kelno3dloginstep",
                                               "levelfileupdated",
                                               "ghostalwaysstarted",
                                               "ghostalwaysobjectreceived",
                                               "filechunkreceived",
                                               "filedownloaded",
                                               "connectiontimedout",
                                               "connectionaccepted",
                                               "connectrequesttimedout",
                                               "connectiondropped",
                                               "connectrequestrejected",
                                               "connectionerror",
                                               "redbookplayfinished",
                                               "musicdatareceived",
                                               "classloaded",
                                               "playerlanguagechanges",
                                               "translationupdated",
                                               "firstresponderchanges",
                                               "defaultstylechanges",
                                               "filesuploaded",
                                               "togglescriptedplayerlist",
                                               "openplayerlist",
                                               "connectingtoserver",
                                               "accelerator",
                                               "deviceorientationchanges",
                                               "offlinemodestarted",
                                               "selectedimage",
                                               "selectedcontact"};
    // Checks the hand-written list itself, so an entry lost while editing it shows up as a wrong
    // count before the longer comparison.
    ASSERT_EQ(expected.size(), 51u);
    EXPECT_EQ(testing_support::itemsOf(universeEventNames()), expected);
    // The two tables share no name.
    for (int id = 0; id < scriptEventCount; ++id) EXPECT_FALSE(isUniverseEvent(scriptEventName(id))) << id;
    // Matching is by exact case here as well, since "classloaded" is in the list. The loop above
    // also passes the empty names of the unused ids, so an empty string must not count as a
    // universe event.
    EXPECT_FALSE(isUniverseEvent("ClassLoaded"));
}

// Points at the vector of the running test, because the recorder has no storage of its own. It
// must be set before a message can arrive and cleared before that vector goes out of scope.
std::vector<std::string>* debugMessages = nullptr;

// The machine's services, their diagnostics recorded.
class DiagnosticsRecorder : public VmMachineServices {
public:
    void scriptDebugMessage(TScriptState*, const TString& text) override {
        // The pointer is followed without a check, so a recorder may be in use only while
        // debugMessages is set. The script state is ignored; the text is what the test looks at.
        debugMessages->push_back(bytes(text));
    }
};

// Read-only writes are reported to the diagnostic sink while the switch is on, for writes made
// by a running script.
TEST(CodeGlobals, WritesToReadOnlyMembersAreReportedWhileTheSwitchIsOn) {
    // The switch is a global shared with other tests in the same program, and this one changes it
    // through its property, so the old value is kept and put back at the end.
    const bool saved = scriptlogwritetoreadonly;
    std::vector<std::string> messages;
    debugMessages = &messages;
    DiagnosticsRecorder recorder;
    ScopedSeam<MachineServices> services(recorder);
    auto* universe = new TScriptUniverse;
    universe->machine = new TScriptMachine;
    // A write is reported only when a script is running. This object with a script state, made the
    // machine's current object, stands for that script.
    TKelnoVar running("npc");
    running.createScriptState();
    universe->machine->currentObject = &running;

    // The switch is reached the way a property is, by name and through the universe, so the test
    // covers the link between the property and the global as well as the reporting.
    TScriptProperty* global = TScriptUniverseProperties::get()->findProperty("scriptlogwritetoreadonly");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->typeLetter, 'b');
    // Turned off explicitly because the value left by earlier code is not known. The write below
    // then has to leave the list empty.
    global->writeFloat(universe, 0);
    TCallStackEntry frame("f");
    // The member comes from the class table of the frame itself, so the property and the object it
    // is written on belong together.
    TScriptProperty* readOnly = frame.classTable->findProperty("scriptcallobject");
    readOnly->writeString(&frame, "x");
    EXPECT_TRUE(messages.empty());

    global->writeFloat(universe, 1);
    EXPECT_EQ(global->readFloat(universe), 1);
    readOnly->writeString(&frame, "x");
    // Exactly one message shows that the same write was silent before and reported once now. The
    // size is asserted because the next line indexes the vector; the wording is left free apart
    // from the member's name.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("scriptcallobject"), std::string::npos);

    // The current object is a local of this test, so the machine lets go of it before the universe
    // is deleted.
    universe->machine->currentObject = nullptr;
    delete universe;
    debugMessages = nullptr;
    scriptlogwritetoreadonly = saved;
}

}  // namespace

}  // namespace code_globals_test
