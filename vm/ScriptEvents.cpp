/*
 * Translates built-in event ids to names and back, and tells whether a name belongs to a universe
 * event. An id is simply a position in one fixed array, so both directions read the same table of
 * strings, built from the literal texts on first use. The universe names are held as one
 * comma-separated text and become a list when first asked for. After that every call only reads,
 * and the returned references stay valid until the process ends.
 */
#include "vm/ScriptEvents.h"

#include <array>

#include "base/TStringList.h"

namespace {

// Ids 18 to 20, 23 and 24 have no name.
constexpr const char* eventNameTexts[scriptEventCount] = {"playerenters",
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

// Adjacent literals are joined with nothing between them, so each line but the last must end in a
// comma; without it "mapclick" and "mouseyawpitch" would become one name.
constexpr const char* universeEventText =
    "playerlogin,playerlogout,playerchanges,pm,toall,rcchat,remoteplayerchats,rpgmessage,mapclick,"
    "mouseyawpitch,folderlog,serverlisterconnect,openserverlist,serverlogin,packagesdownloaded,"
    "updatepackagedownloaded,packagesdownloadcomplete,logmessage,openlogwindow,openoptionswindow,"
    "openplayerpositionwindow,openhelpwindow,openprofilewindow,kelno3dloginstep,levelfileupdated,"
    "ghostalwaysstarted,ghostalwaysobjectreceived,filechunkreceived,filedownloaded,connectiontimedout,"
    "connectionaccepted,connectrequesttimedout,connectiondropped,connectrequestrejected,connectionerror,"
    "redbookplayfinished,musicdatareceived,classloaded,playerlanguagechanges,translationupdated,"
    "firstresponderchanges,defaultstylechanges,filesuploaded,togglescriptedplayerlist,openplayerlist,"
    "connectingtoserver,accelerator,deviceorientationchanges,offlinemodestarted,selectedimage,"
    "selectedcontact";

// Never destroyed: scripts may be loaded while other statics are torn down.
const std::array<TString, scriptEventCount>& eventNames() {
    // The initializer of a local static runs once, even when first calls overlap, so all callers
    // share one table.
    static const auto* const names = [] {
        auto* table = new std::array<TString, scriptEventCount>;
        // The position becomes the id: "playerenters" is 0 and "playerleaves" is 21 because the
        // blanks at 18 to 20 hold their places. Inserting a text midway would shift every later
        // id.
        for (int i = 0; i < scriptEventCount; ++i) (*table)[i] = eventNameTexts[i];
        return table;
    }();
    return *names;
}

}  // namespace

const TString& scriptEventName(int id) {
    // The function returns a reference, so an out-of-range id needs a string that outlives the
    // call; all such calls share this one.
    static const TString& empty = *new TString;
    if (id < 0 || id >= scriptEventCount) return empty;
    return eventNames()[id];
}

int findScriptEvent(const TString& name) {
    // Without this test an empty name would match the first blank entry and return 18.
    if (name.isEmpty()) return -1;
    const auto& names = eventNames();
    for (int i = 0; i < scriptEventCount; ++i) {
        if (names[i] == name) return i;
    }
    return -1;
}

const TStringList& universeEventNames() {
    static const TStringList* const list = new TStringList(TString(universeEventText));
    return *list;
}

bool isUniverseEvent(const TString& name) {
    // The empty test comes first, so an empty name is refused without building or searching the
    // list.
    return !name.isEmpty() && universeEventNames().indexOf(name) >= 0;
}
