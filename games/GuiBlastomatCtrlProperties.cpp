// The script classes "GuiBlastomatCtrl" on "GuiControl" and "TBlastomatPlayer" on "TKelnoVar",
// with their creators.
#include "games/GuiBlastomatCtrl.h"
#include "games/TBlastomatPlayer.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "scriptlib/GlobalFunctionArgs.h"

namespace {

using namespace global_args;

// A null object or one of another class gives null here; the property getters then answer a
// neutral value (0, false, null or an empty text) and the setters do nothing.
GuiBlastomatCtrl* blastomatOf(TKelnoVar* o) {
    return dynamic_cast<GuiBlastomatCtrl*>(o);
}

// Slot 0 of the arguments is the object the method is called on, so the script's own arguments
// start at 1: the three of the signature "iii" are read at 1, 2 and 3.
GuiBlastomatCtrl* blastomatOf(std::span<const TNativeValue> args) {
    return blastomatOf(object(args, 0));
}

// A text property over one of the sound names.
#define BLASTOMAT_SOUND(name, field)                                    \
    t->addProperty(                                                     \
        name, 's',                                                      \
        [](TKelnoVar* o) -> TString {                                   \
            GuiBlastomatCtrl* c = blastomatOf(o);                       \
            return c ? c->field : TString();                            \
        },                                                              \
        [](TKelnoVar* o, const TString& value) {                        \
            if (GuiBlastomatCtrl* c = blastomatOf(o)) c->field = value; \
        })

TProperties* makeGuiBlastomatCtrlTable() {
    auto* t = new TProperties("GuiBlastomatCtrl", "GuiControl");
    // The write goes through setBoardWidth and not straight to the field, because cells are
    // indexed by x + y * width: a changed width makes the old cells meaningless, so they are
    // dropped. A script therefore sets both sizes before it sends a board.
    t->addProperty(
        "boardwidth", 'i',
        [](TKelnoVar* o) -> int {
            GuiBlastomatCtrl* c = blastomatOf(o);
            return c ? c->width : 0;
        },
        [](TKelnoVar* o, int value) {
            if (GuiBlastomatCtrl* c = blastomatOf(o)) c->setBoardWidth(value);
        });
    t->addProperty(
        "boardheight", 'i',
        [](TKelnoVar* o) -> int {
            GuiBlastomatCtrl* c = blastomatOf(o);
            return c ? c->height : 0;
        },
        [](TKelnoVar* o, int value) {
            if (GuiBlastomatCtrl* c = blastomatOf(o)) c->setBoardHeight(value);
        });
    // Writes only the flag. Unlike startGame, setting it to true frees no children and drops no
    // monsters.
    t->addProperty(
        "gamestarted", 'b',
        [](TKelnoVar* o) -> bool {
            GuiBlastomatCtrl* c = blastomatOf(o);
            return c && c->gameStarted;
        },
        [](TKelnoVar* o, bool value) {
            if (GuiBlastomatCtrl* c = blastomatOf(o)) c->gameStarted = value;
        });
    // The value is passed on without a cast, since setLocalPlayer itself checks whether it is one
    // of this control's players.
    t->addProperty(
        "player", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            GuiBlastomatCtrl* c = blastomatOf(o);
            return c ? c->localPlayer() : nullptr;
        },
        [](TKelnoVar* o, TKelnoVar* value) {
            if (GuiBlastomatCtrl* c = blastomatOf(o)) c->setLocalPlayer(value);
        });
    // The macro pastes the member's name into both lambdas, so neither has to capture which sound
    // it stands for.
    BLASTOMAT_SOUND("explosound", explosionSound);
    BLASTOMAT_SOUND("sicknesssound", sicknessSound);
    BLASTOMAT_SOUND("itemsound", itemSound);
    BLASTOMAT_SOUND("walksound", walkSound);
    BLASTOMAT_SOUND("laybombsound", layBombSound);
    BLASTOMAT_SOUND("deathsound", deathSound);

    t->addMethod("addExplosion", 'v', "iii", [](std::span<const TNativeValue> args) -> TNativeValue {
        if (GuiBlastomatCtrl* c = blastomatOf(args))
            c->addExplosion(integer(args, 1), integer(args, 2), integer(args, 3));
        return {};
    });
    t->addMethod("disableDataFilter", 'v', "", [](std::span<const TNativeValue> args) -> TNativeValue {
        if (GuiBlastomatCtrl* c = blastomatOf(args)) c->disableDataFilter();
        return {};
    });
    t->addMethod("enableDataFilter", 'v', "o", [](std::span<const TNativeValue> args) -> TNativeValue {
        if (GuiBlastomatCtrl* c = blastomatOf(args)) c->enableDataFilter(object(args, 1));
        return {};
    });
    // An object of another class gives an empty text, the same answer as when no token is left
    // over.
    t->addMethod("filterData", 's', "s", [](std::span<const TNativeValue> args) -> TNativeValue {
        GuiBlastomatCtrl* c = blastomatOf(args);
        return TNativeValue::ofText(c ? c->filterData(text(args, 1)) : TString());
    });
    t->addMethod("getMonsterCount", 'i', "", [](std::span<const TNativeValue> args) -> TNativeValue {
        GuiBlastomatCtrl* c = blastomatOf(args);
        return TNativeValue::ofInt(c ? c->getMonsterCount() : 0);
    });
    // checkbombs may be left out: with the control in slot 0 and x and y behind it, the flag
    // exists only when there are more than three arguments, and without it bombs do not count. An
    // object of another class answers true, so a caller that tests before stepping stays where it
    // is.
    t->addMethod("iswall", 'b', "iib", [](std::span<const TNativeValue> args) -> TNativeValue {
        GuiBlastomatCtrl* c = blastomatOf(args);
        const bool checkbombs = args.size() > 3 && args[3].asBool();
        return TNativeValue::ofBool(!c || c->iswall(integer(args, 1), integer(args, 2), checkbombs));
    });
    t->addMethod("setPlayerCount", 'v', "i", [](std::span<const TNativeValue> args) -> TNativeValue {
        if (GuiBlastomatCtrl* c = blastomatOf(args)) c->setPlayerCount(integer(args, 1));
        return {};
    });
    // An argument that is not a GuiShowImgCtrl reaches spawnMonster as null; updatePlayer below
    // treats its argument the same way.
    t->addMethod("spawnMonster", 'v', "o", [](std::span<const TNativeValue> args) -> TNativeValue {
        if (GuiBlastomatCtrl* c = blastomatOf(args))
            c->spawnMonster(dynamic_cast<GuiShowImgCtrl*>(object(args, 1)));
        return {};
    });
    t->addMethod("updatePlayer", 'v', "o", [](std::span<const TNativeValue> args) -> TNativeValue {
        if (GuiBlastomatCtrl* c = blastomatOf(args))
            c->updatePlayer(dynamic_cast<TBlastomatPlayer*>(object(args, 1)));
        return {};
    });
    return t;
}

#undef BLASTOMAT_SOUND

}  // namespace

// The table is built at the first call, and later calls return the same one.
TProperties* GuiBlastomatCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiBlastomatCtrlTable();
    return instance;
}

TKelnoVar* createGuiBlastomatCtrl(const TString& name) {
    return new GuiBlastomatCtrl(name);
}

// The base class is resolved before the class that names it as its parent, and the creators come
// last, so a type name can be instantiated only after its table is linked. The creators' pointers
// are not kept: constructing them is the registration.
void registerBlastomat() {
    GuiControl::table()->resolveParent();
    GuiBlastomatCtrl::table()->resolveParent();
    TBlastomatPlayer::table()->resolveParent();
    new TObjectCreator("GuiBlastomatCtrl", createGuiBlastomatCtrl);
    new TObjectCreator("TBlastomatPlayer", createTBlastomatPlayer);
}
