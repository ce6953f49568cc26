// TScriptUniverse: the root of a script world, itself a script object whose class table is the
// global table (so global variables and functions are its properties and methods) and whose
// dynamic variables are the world's named objects.
//
// Around that it keeps the bookkeeping of the world: the active list of objects that run every
// tick, the native objects under its collector, the class scripts with their rights levels, the
// links and catcher tables of destroyed objects, the pool of script machines, the execution
// statistics, the script clock and the three player arrays "players", "npcs" and "allplayers".
//
// Every use of a universe goes through currentUniverse; with none, those steps do nothing. The
// engine calls runAll once per frame. Game thread only; nothing here is locked.
#pragma once

#include <cstdint>

#include "base/THashList.h"
#include "base/TList.h"
#include "script/TKelnoVar.h"

class TScript;
class TScriptMachine;
class TStringList;

class TScriptUniverse : public TKelnoVar {
public:
    // Unnamed, native, value kind object, the global table as class table; empty tables and
    // lists; the three player arrays registered as named objects. Joins the list of universes
    // and becomes the current universe when there is none.
    TScriptUniverse();
    // A universe is normally never destroyed. This one deletes its named objects, the native
    // objects still registered (pinned ones are only let go), its class scripts, its catcher
    // tables and statistics, its machines, and the destroyed objects still in the active list
    // that no holder pinned (as a tick would); live objects in the active list are not touched;
    // links still counted by values outside stay with those values. It leaves the list
    // of universes and, when it was current, the current universe becomes null.
    ~TScriptUniverse() override;

    // Ticks every universe, in list order, inside the profiler section "Scripts".
    static void runAll();
    // Every universe, in construction order (TScriptUniverse*; not owned).
    static TList& universes();

    // One script tick: the clock, the active list, the input deltas, the host hook, and the
    // collection when one is due.
    void tick();
    // One mark-and-sweep collection over the native objects.
    void collectGarbage();
    // The first call only stamps lastCollection; later calls collect once 10 s have passed.
    void collectIfDue();

    // At most this many catcher tables are kept.
    static constexpr int maxKeptEventObjects = 100000;

    // Adds a named object: an object of the same name (other than "unknown_object") leaves the
    // table without being deleted, and the new one takes over the link and kept catcher table of
    // its name (catchers it already had move into that table). Nothing for null.
    void addObject(TKelnoVar* obj);
    // Takes obj out of the named objects without deleting it.
    virtual void removeObject(TKelnoVar* obj);
    // Deletes every named object whose protectionLevel is below level.
    void removeObjectsBelowRights(int level);

    // The class script of exactly that name; null when none.
    TScript* findClass(const TString& name);
    // Finds or makes the class script; a new one gets the rights level of the server kind
    // ("kani::" classes 0) and, with loadCode and unless the class was already requested, loads
    // its cached code.
    TScript* getClass(const TString& name, bool loadCode);
    // Deletes the class scripts no object uses, except rights-level classes that hold code.
    void deleteUnusedClasses();

    // A pooled machine, or a new one when the pool is empty; the caller gives it back.
    TScriptMachine* allocMachine();
    // Back into the pool (once); null is ignored.
    void releaseMachine(TScriptMachine* scriptMachine);
    // Deletes every pooled machine and the current one.
    void deleteMachines();

    // Named objects below rights level 1 are deleted.
    void clearVars() override;
    double readFloat() override;
    TString readString() override;
    // The universe's own value: no array, no read-only rule.
    void writeFloat(double value) override;
    void writeString(const TString& value) override;

    // Absolute time of the last collection; 0 until the first tick stamps it.
    double lastCollection = 0;
    // Links of destroyed objects by the dead object's name, waiting for a new object of that
    // name or for their last reference; owned.
    THashList* orphanedLinks = nullptr;
    // Every live TStaticVar registered with this universe; the collector's domain; not owned.
    // A deleted object leaves a null slot, which the next collection removes.
    TList* nativeObjects = nullptr;
    // TScript class scripts by class name; owned.
    THashList* classes = nullptr;
    // TKelnoVar* whose processEvents runs each tick; not owned (destroyed objects in it are
    // deleted by the tick).
    TList* activeList = nullptr;
    // 1 while the tick walks the active list.
    uint8_t running = 0;
    int32_t tickCount = 0;
    // The script clock in seconds.
    double scriptTime = 0;
    // The script machine running now; null when none; owned.
    TScriptMachine* machine = nullptr;
    // Idle machines for reuse; owned.
    TList* machinePool = nullptr;
    // TEventObject catcher tables by object name, kept for the next object registered under that
    // name: those of destroyed objects and those made for names no object had; owned. A table
    // taken over by a new object leaves it until that object dies.
    THashList* keptEventObjects = nullptr;
    // TScriptExecutionStats of the current period, one per object; owned.
    THashList* executionStats = nullptr;
    // Those of the previous period; null until the first rotation; owned.
    THashList* previousExecutionStats = nullptr;
    // The players, NPCs and all players the world knows (TKelnoVar*, kept by the client); shown
    // as the arrays "players", "npcs" and "allplayers".
    TList* players = nullptr;
    TList* npcs = nullptr;
    TList* allPlayers = nullptr;

private:
    // Rights level of a new class script on the current server.
    static int32_t rightsForNewClass(const TString& name);
    // Takes an object out of the active list after its step (found at index, or wherever the
    // step moved it) and deletes it when it is destroyed and not pinned; false when the object
    // is no longer listed (then nothing happens).
    bool removeStepped(TKelnoVar* obj, int index);
    // Removes the null slots of nativeObjects and renumbers the objects' places.
    void compactNativeObjects();
};

// The universe whose scripts run; null when there is none. Each change takes a stamp
// (base/THashList.h: Stamped).
extern Stamped<TScriptUniverse*> currentUniverse;

// Class names whose code was requested from the server or received since start.
TStringList& requestedClasses();
