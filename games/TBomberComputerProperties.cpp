// The script class "TBomberComputer" on "TStaticVar": methods only, and the creator.
#include "games/TBomberComputer.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "scriptlib/GlobalFunctionArgs.h"

namespace {

using namespace global_args;

// The entries are reached through the object's table, but joined objects can reach a table too:
// anything that is not a computer player answers as an object without a grid.
TBomberComputer* computerOf(std::span<const TNativeValue> args) {
    return dynamic_cast<TBomberComputer*>(object(args, 0));
}

TNativeValue initDangerFieldsMethod(std::span<const TNativeValue> args) {
    if (TBomberComputer* c = computerOf(args))
        c->initDangerFields(object(args, 1), integer(args, 2), integer(args, 3));
    return {};
}

TNativeValue setTileMethod(std::span<const TNativeValue> args) {
    if (TBomberComputer* c = computerOf(args))
        c->setTile(integer(args, 1), integer(args, 2), integer(args, 3));
    return {};
}

TNativeValue addBombDangerMethod(std::span<const TNativeValue> args) {
    if (TBomberComputer* c = computerOf(args))
        c->addBombDanger(integer(args, 1), integer(args, 2), integer(args, 3));
    return {};
}

TNativeValue isInDangerMethod(std::span<const TNativeValue> args) {
    TBomberComputer* c = computerOf(args);
    return TNativeValue::ofBool(!c || c->isInDanger(integer(args, 1), integer(args, 2)));
}

TNativeValue canLayBombMethod(std::span<const TNativeValue> args) {
    TBomberComputer* c = computerOf(args);
    return TNativeValue::ofBool(c && c->canLayBomb(integer(args, 1), integer(args, 2), integer(args, 3)));
}

TNativeValue getPathMethod(std::span<const TNativeValue> args) {
    TBomberComputer* c = computerOf(args);
    return TNativeValue::ofObject(c ? c->getPath(integer(args, 1), integer(args, 2), integer(args, 3))
                                    : nullptr);
}

TProperties* makeTBomberComputerTable() {
    auto* t = new TProperties("TBomberComputer", "TStaticVar");
    t->addMethod("initDangerFields", 'v', "oii", initDangerFieldsMethod);
    t->addMethod("setTile", 'v', "iii", setTileMethod);
    t->addMethod("addBombDanger", 'v', "iii", addBombDangerMethod);
    t->addMethod("isInDanger", 'b', "ii", isInDangerMethod);
    t->addMethod("canLayBomb", 'b', "iii", canLayBombMethod);
    t->addMethod("getPath", 'o', "iii", getPathMethod);
    return t;
}

}  // namespace

TProperties* TBomberComputer::table() {
    // Never destroyed: objects may point at it while other statics are torn down.
    static TProperties* const instance = makeTBomberComputerTable();
    return instance;
}

TKelnoVar* createTBomberComputer(const TString& name) {
    return new TBomberComputer(name);
}

void registerBomberComputer() {
    TBomberComputer::table()->resolveParent();
    new TObjectCreator("TBomberComputer", createTBomberComputer);
}
