// Function objects, call frames with their pool, and value cells.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/TKelnoVarLink.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptStackCell.h"
#include "vm/tests/CodeTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace code_cells_test {

namespace {

using namespace code_test;
using testing_support::bytes;

// The frame tests load a small function table through the fixture, take call frames from a
// function's pool with acquireFrame and hand them back with releaseFrame. The cell tests need no
// script: they move values between cells, variables and properties with the vm functions and check
// which kind of cell results. Lifetime ties the two halves together. A frame in use reads a null
// function once the script's code is replaced, and cells and handles reach their object through a
// counted link, so they read null once it is deleted.
class CodeCells : public CompiledScriptTest {};

// --- function objects and frames ------------------------------------------------------------------

TEST_F(CodeCells, FunctionObjects) {
    // The "public." prefix is not part of the name: it is cut off and becomes the access level, so
    // the lookup below uses plain "fire".
    auto script = load(functionTable({entry(4, "public.fire"), entry(5, "onPlayerLogin")}), "Gun");
    TScriptFunction* fire = script->findFunction("fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->accessLevel, TScriptFunction::accessPublic);
    EXPECT_EQ(fire->objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(fire->getObjectType(), "TScriptFunction");
    EXPECT_EQ(bytes(fire->readString()), "fire");

    // A variable given the function refers to it and reads as its name.
    TKelnoVar var("v");
    var.writeObject(fire);
    EXPECT_EQ(var.readObject(), fire);
    EXPECT_EQ(bytes(var.readString()), "fire");
    // Function objects take no value writes.
    fire->writeString("other");
    EXPECT_EQ(bytes(fire->readString()), "fire");

    // Of the two table entries only onPlayerLogin counts as an event function. It is stored under
    // the name "universe.onPlayerLogin" and is public although its entry has no "public." prefix.
    ASSERT_EQ(script->eventFunctionCount(), 1);
    EXPECT_EQ(bytes(script->eventFunctionAt(0)->name), "universe.onPlayerLogin");
    EXPECT_EQ(script->eventFunctionAt(0)->accessLevel, TScriptFunction::accessPublic);

    // The main function exists without a table entry: it has no name and starts at instruction 0.
    EXPECT_EQ(script->mainFunction->isMain, 1);
    EXPECT_EQ(script->mainFunction->instruction, 0);
    EXPECT_TRUE(script->mainFunction->name.isEmpty());
    EXPECT_EQ(script->mainFunction->script, script.get());
}

// The pool belongs to the function and works as a stack. Frames are told apart by address here, so
// the order of the releases decides which pointer each later acquire must return.
TEST_F(CodeCells, FramePool) {
    auto script = load(functionTable({entry(0, "f")}));
    TScriptFunction* f = script->findFunction("f");
    TCallStackEntry* first = vm::acquireFrame(f);
    TCallStackEntry* second = vm::acquireFrame(f);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->function(), f);
    EXPECT_EQ(bytes(first->readString()), "f");
    EXPECT_EQ(first->getObjectType(), "TCallStackEntry");

    vm::releaseFrame(f, first);
    // Releasing a frame twice must leave one pool entry. With two, the pool could hand the same
    // frame to two running calls.
    vm::releaseFrame(f, first);
    EXPECT_EQ(f->framePool.count(), 1);
    vm::releaseFrame(f, second);
    // A null frame and a null function are both ignored, so the count stays at the two real
    // frames.
    vm::releaseFrame(f, nullptr);
    vm::releaseFrame(nullptr, second);
    EXPECT_EQ(f->framePool.count(), 2);
    // Last in, first out.
    EXPECT_EQ(vm::acquireFrame(f), second);
    EXPECT_EQ(vm::acquireFrame(f), first);
    EXPECT_EQ(vm::acquireFrame(nullptr), nullptr);
    // Both frames go back first because only pooled frames are freed with the function; one still
    // in use would be left for the test to delete.
    vm::releaseFrame(f, first);
    vm::releaseFrame(f, second);
    // The pooled frames die with the function (the code is replaced).
    script->loadCode(TString());
}

TEST_F(CodeCells, AReusedFrameStartsClean) {
    auto script = load(functionTable({entry(0, "f")}));
    TScriptFunction* f = script->findFunction("f");
    TCallStackEntry* frame = vm::acquireFrame(f);
    TKelnoVar target("target");
    frame->localSlot(0)->kind = TScriptStackCell::kindText;
    frame->localSlot(0)->text = "old";
    // Slots appear on first use: touching index 2 makes slots 0 to 2 exist, hence the count of 3,
    // with slot 1 never written.
    frame->localSlot(2)->kind = TScriptStackCell::kindObject;
    frame->localSlot(2)->setObject(&target);
    EXPECT_EQ(frame->localSlotCount(), 3);
    // Valid indexes run from 0 to maxLocalSlots - 1. Just outside either end the answer is null,
    // so callers with an unchecked index must test the result.
    EXPECT_EQ(frame->localSlot(TCallStackEntry::maxLocalSlots), nullptr);
    EXPECT_EQ(frame->localSlot(-1), nullptr);
    // The three variables hold a plain number, a reference to an outside object and a member of
    // their own, so the reset has to cope with each form.
    TKelnoVar* number = frame->createVar("n");
    number->writeFloat(5);
    TKelnoVar* ref = frame->createVar("r");
    ref->setReference(&target);
    TKelnoVar* holder = frame->createVar("h");
    holder->createVar("inner")->writeString("x");
    frame->accumulatedTime = 3;

    vm::releaseFrame(f, frame);
    // The released frame is the last one in, so it must be the one handed out. The checks below
    // mean nothing on another frame, hence the assert.
    ASSERT_EQ(vm::acquireFrame(f), frame);
    for (int i = 0; i < frame->localSlotCount(); ++i) {
        EXPECT_EQ(frame->localSlot(i)->kind, TScriptStackCell::kindNumber) << i;
        EXPECT_EQ(frame->localSlot(i)->number, 0) << i;
    }
    // Resetting the kind alone would not do: the slot would still hold its handle on target from
    // the previous call.
    EXPECT_EQ(frame->localSlot(2)->object(), nullptr);
    // No entry bound them: the last call's variables are gone, none hides a global of its name.
    EXPECT_EQ(frame->variables->count(), 0);
    for (const char* name : {"n", "r", "h"}) EXPECT_EQ(frame->findVar(name), nullptr) << name;
    EXPECT_EQ(frame->accumulatedTime, 0);
    // The frame is out of the pool, so the function will not free it.
    delete frame;
}

// Replacing the code destroys the function while one of its frames is in use. The frame survives
// with a null function instead of a dangling pointer, and whoever holds it has to delete it.
TEST_F(CodeCells, AFrameOutlivingItsFunction) {
    auto script = load(functionTable({entry(0, "f")}));
    TCallStackEntry* frame = vm::acquireFrame(script->findFunction("f"));
    script->loadCode(TString());
    EXPECT_EQ(frame->function(), nullptr);
    delete frame;
}

TEST_F(CodeCells, ScriptCallObject) {
    TCallStackEntry frame("f");
    TScriptProperty* entry = frame.classTable->findProperty("scriptcallobject");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->typeLetter, 'o');
    EXPECT_FALSE(entry->setter);
    // The property reads through the frame's machine: without one it gives null, with one it gives
    // that machine's current object.
    EXPECT_EQ(entry->readObject(&frame), nullptr);
    TScriptMachine machine;
    TKelnoVar running("npc");
    machine.currentObject = &running;
    frame.machine = &machine;
    EXPECT_EQ(entry->readObject(&frame), &running);
    // Locals die in reverse order, so the machine goes before the frame; clearing the pointer
    // keeps the frame from ending with a dead one.
    frame.machine = nullptr;
}

// --- value cells -------------------------------------------------------------------------------------

TEST_F(CodeCells, CopiedTextsAreIndependent) {
    TScriptStackCell source;
    source.kind = TScriptStackCell::kindText;
    source.text = "before";
    TScriptStackCell copy;
    vm::copyCell(&copy, &source);
    source.text += " and after";
    EXPECT_EQ(copy.kind, TScriptStackCell::kindText);
    EXPECT_EQ(bytes(copy.text), "before");

    // A null source is not skipped: it resets the target to number 0, so the text copied above
    // does not linger.
    vm::copyCell(&copy, nullptr);
    EXPECT_EQ(copy.kind, TScriptStackCell::kindNumber);
    EXPECT_EQ(copy.number, 0);
}

// The kind decides which fields are copied. A resolved member takes object and property and leaves
// the text behind; a named member takes object and text.
TEST_F(CodeCells, CopyTakesTheFieldsOfTheKind) {
    TKelnoVar object("o");
    TScriptProperty property("p");
    TScriptStackCell source;
    source.kind = TScriptStackCell::kindResolvedMember;
    source.setObject(&object);
    source.property = &property;
    source.text = "stale";
    TScriptStackCell target;
    vm::copyCell(&target, &source);
    EXPECT_EQ(target.kind, TScriptStackCell::kindResolvedMember);
    EXPECT_EQ(target.object(), &object);
    EXPECT_EQ(target.property, &property);
    EXPECT_TRUE(target.text.isEmpty());

    // Only the kind changes, so the same leftover text that was skipped above is now part of the
    // value.
    source.kind = TScriptStackCell::kindNamedMember;
    vm::copyCell(&target, &source);
    EXPECT_EQ(bytes(target.text), "stale");
    EXPECT_EQ(target.object(), &object);

    vm::clearCell(&target);
    EXPECT_EQ(target.kind, TScriptStackCell::kindNumber);
    EXPECT_EQ(target.object(), nullptr);
    EXPECT_EQ(target.property, nullptr);
    EXPECT_TRUE(target.text.isEmpty());
}

TEST_F(CodeCells, LoadFromVariables) {
    TKelnoVar target("target");
    TKelnoVar ref("ref");
    ref.setReference(&target);
    TKelnoVar number("n");
    number.writeFloat(2.5);
    TKelnoVar text("t");
    text.writeString("hi");
    TKelnoVar none("none");
    TKelnoVar array("a");
    array.insertArrayCellFloat(-1, 1);

    TScriptStackCell cell;
    // One cell serves for all the loads, so each must also replace the kind left by the load
    // before it.
    vm::loadCellFromVar(&cell, &ref);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindObject);
    EXPECT_EQ(cell.object(), &target);
    vm::loadCellFromVar(&cell, &number);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindNumber);
    EXPECT_EQ(cell.number, 2.5);
    vm::loadCellFromVar(&cell, &text);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindText);
    EXPECT_EQ(bytes(cell.text), "hi");
    vm::loadCellFromVar(&cell, &none);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindNumber);
    EXPECT_EQ(cell.number, 0);
    // An array has no single value, so the cell refers to the variable itself, whereas the
    // reference above was followed to its target.
    vm::loadCellFromVar(&cell, &array);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindObject);
    EXPECT_EQ(cell.object(), &array);
    vm::loadCellFromVar(&cell, nullptr);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindNumber);
}

TEST_F(CodeCells, StoreIntoVariables) {
    TKelnoVar object("o");
    struct Row {
        const char* name;
        int kind;
        bool changes;
    };
    const std::vector<Row> rows = {
        {"marker", TScriptStackCell::kindMarker, false},
        {"number", TScriptStackCell::kindNumber, true},
        {"text", TScriptStackCell::kindText, true},
        {"object", TScriptStackCell::kindObject, true},
        {"named member", TScriptStackCell::kindNamedMember, false},
        {"resolved member", TScriptStackCell::kindResolvedMember, false},
    };
    for (const Row& row : rows) {
        TKelnoVar var("v");
        var.writeString("unchanged");
        TScriptStackCell cell;
        cell.kind = row.kind;
        // Number, text and object are all filled in for every row, so the kind alone decides
        // whether the variable is written.
        cell.number = 7;
        cell.text = "seven";
        cell.setObject(&object);
        vm::storeCellToVar(&cell, &var);
        EXPECT_EQ(bytes(var.readString()) != "unchanged", row.changes) << row.name;
    }
    TScriptStackCell cell;
    vm::storeCellToVar(&cell, nullptr);
}

TEST_F(CodeCells, LoadFromProperties) {
    TProperties table("CodeCellsTable", "TKelnoVar");
    table.addProperty(
        "count", 'i', [](TKelnoVar*) -> int { return 4; }, nullptr);
    table.addProperty(
        "title", 's', [](TKelnoVar*) -> TString { return "x"; }, nullptr);
    TKelnoVar object("o");
    table.addProperty(
        "self", 'o', [](TKelnoVar* o) -> TKelnoVar* { return o; }, nullptr);
    TScriptProperty nothing("nothing");
    // A property of type 'v' has no value to read, so loading it gives number 0 and not an error.
    nothing.typeLetter = 'v';

    TScriptStackCell cell;
    vm::loadCellFromProperty(&cell, table.findProperty("count"), &object);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindNumber);
    EXPECT_EQ(cell.number, 4);
    vm::loadCellFromProperty(&cell, table.findProperty("title"), &object);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindText);
    EXPECT_EQ(bytes(cell.text), "x");
    vm::loadCellFromProperty(&cell, table.findProperty("self"), &object);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindObject);
    EXPECT_EQ(cell.object(), &object);
    vm::loadCellFromProperty(&cell, &nothing, &object);
    EXPECT_EQ(cell.kind, TScriptStackCell::kindNumber);
    EXPECT_EQ(cell.number, 0);
    // The getter would return 4, but without an object to read from the cell becomes 0.
    vm::loadCellFromProperty(&cell, table.findProperty("count"), nullptr);
    EXPECT_EQ(cell.number, 0);
    vm::loadCellFromProperty(&cell, nullptr, &object);
    EXPECT_EQ(cell.number, 0);
}

TEST_F(CodeCells, ACellWhoseObjectDiedReadsNull) {
    // The live count covers all links in the process, so the test compares against a starting
    // value and not against zero.
    const int linksBefore = TKelnoVarLink::liveCount();
    auto* object = new TKelnoVar("doomed");
    TScriptStackCell cell;
    cell.kind = TScriptStackCell::kindObject;
    cell.setObject(object);
    TScriptStackCell copy;
    vm::copyCell(&copy, &cell);
    // Both cells hold the object's link and not a raw pointer, so one deletion makes both read
    // null. The link itself stays until the last cell lets go.
    delete object;
    EXPECT_EQ(cell.object(), nullptr);
    EXPECT_EQ(copy.object(), nullptr);
    vm::clearCell(&cell);
    vm::clearCell(&copy);
    // The last holder freed the link.
    EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore);
}

TEST_F(CodeCells, HandlesShareTheObjectsLink) {
    const int linksBefore = TKelnoVarLink::liveCount();
    TKelnoVar object("o");
    {
        TVarHandle a(&object);
        TVarHandle b = a;
        TVarHandle c;
        // Moving hands the link over: b is left empty and the number of links does not change.
        c = std::move(b);
        EXPECT_EQ(b.get(), nullptr);
        EXPECT_EQ(c.get(), &object);
        // A variable referring to the object shares the same link.
        TKelnoVar ref("ref");
        ref.setReference(&object);
        // Three holders, a, c and ref, share a single link, so the count rises by 1 and not by 3.
        EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore + 1);
        a.set(nullptr);
        EXPECT_EQ(a.get(), nullptr);
    }
    EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore);
    // The link was freed while the object still lives, so the object must have forgotten it;
    // otherwise its next handle would be given a freed link.
    EXPECT_EQ(object.ownLink(), nullptr);
}

}  // namespace

}  // namespace code_cells_test
