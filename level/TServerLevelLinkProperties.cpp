// The script class "TServerLevelLink": every property reads only. destx and desty show a bare
// "playerx"/"playery" as the local player's coordinate; an offset is left to the warp itself.
#include "anim/TLevelObject.h"
#include "client/SessionState.h"
#include "level/TServerLevelLink.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"

namespace {

TServerLevelLink* linkOf(TKelnoVar* o) {
    return dynamic_cast<TServerLevelLink*>(o);
}

// A destination text read by a script: the local player's coordinate for the bare keep-texts,
// else the text's number (so an offset expression reads -1).
double scriptDestination(const TString& text) {
    if (auto* player = dynamic_cast<TLevelObject*>(localPlayer())) {
        if (text == "playerx") return player->getlocalx();
        if (text == "playery") return player->getlocaly();
    }
    return text.toDouble();
}

#define LINK_NUMBER(field)                  \
    [](TKelnoVar* o) -> double {            \
        TServerLevelLink* link = linkOf(o); \
        return link ? link->field : 0.0;    \
    },                                      \
        nullptr

TProperties* makeTServerLevelLinkTable() {
    auto* t = new TProperties("TServerLevelLink", "TKelnoVar");
    t->addProperty(
        "destlevel", 's',
        [](TKelnoVar* o) -> TString {
            TServerLevelLink* link = linkOf(o);
            return link ? link->destlevel : TString();
        },
        nullptr);
    t->addProperty(
        "destx", 'd',
        [](TKelnoVar* o) -> double {
            TServerLevelLink* link = linkOf(o);
            return link ? scriptDestination(link->destXText) : 0.0;
        },
        nullptr);
    t->addProperty(
        "desty", 'd',
        [](TKelnoVar* o) -> double {
            TServerLevelLink* link = linkOf(o);
            return link ? scriptDestination(link->destYText) : 0.0;
        },
        nullptr);
    t->addProperty("height", 'd', LINK_NUMBER(height));
    t->addProperty("width", 'd', LINK_NUMBER(width));
    t->addProperty("x", 'd', LINK_NUMBER(x));
    t->addProperty("y", 'd', LINK_NUMBER(y));
    return t;
}

}  // namespace

TProperties* TServerLevelLink::table() {
    // Never destroyed: links may point at it while other statics are torn down.
    static TProperties* const instance = makeTServerLevelLinkTable();
    return instance;
}

void registerLevelLinks() {
    // Merged now: the script start-up may have merged every table before this one existed.
    TKelnoVarProperties::get();
    TServerLevelLink::table()->resolveParent();
}
