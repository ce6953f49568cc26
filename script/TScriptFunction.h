// TScriptFunction: a script-visible function object. It knows the compiled script that holds
// its code, the position of its first command and its access level. A compiled script's
// function table holds one under each function's name; a script that stores one in a variable
// of an object replaces the object's function of that name, when the function's script has the
// rights for it.
//
// Each function keeps the idle call frames of its calls (framePool), so that calling it again
// does not allocate a frame; the script machine takes frames from the pool and gives them back
// (vm/TCallStackEntry.h). The pool only grows, to the deepest nesting of calls, and its frames
// die with the function. The pool is a list linked through the frames themselves: taking and
// giving back a frame, once per call, touch two pointers.
#pragma once

#include <cstdint>

#include "base/TList.h"
#include "base/TString.h"
#include "script/TKelnoVar.h"

class TScript;

// The part of a call frame that links it into its function's pool of idle frames (the frame
// class derives from it beside TKelnoVar, which this folder cannot name).
class TPooledFrame {
public:
    explicit TPooledFrame(TKelnoVar* self) : pooledSelf(self) {}
    TPooledFrame(const TPooledFrame&) = delete;
    TPooledFrame& operator=(const TPooledFrame&) = delete;

    // The frame itself, as the object it is.
    TKelnoVar* const pooledSelf;
    // The next older idle frame of the same pool; read only while the frame is pooled.
    TPooledFrame* nextPooled = nullptr;
};

// A function's idle frames, newest first, linked through the frames; owned.
class TFramePool {
public:
    TFramePool() = default;
    TFramePool(const TFramePool&) = delete;
    TFramePool& operator=(const TFramePool&) = delete;
    ~TFramePool() { clear(); }

    // Gives the frame to the pool (the caller has made sure it is not pooled yet).
    void push(TPooledFrame* frame) {
        frame->nextPooled = newest_;
        newest_ = frame;
    }
    // The newest idle frame, taken out of the pool; null when it is empty.
    TPooledFrame* take() {
        TPooledFrame* frame = newest_;
        if (frame) newest_ = frame->nextPooled;
        return frame;
    }
    bool empty() const { return newest_ == nullptr; }
    // The newest idle frame, left in the pool; null when it is empty.
    TPooledFrame* newest() const { return newest_; }
    // The number of idle frames (walks them).
    int count() const;
    // The frame at index in the order the frames were given back, oldest first; null outside.
    TKelnoVar* get(int index) const;
    // Deletes every idle frame.
    void clear();

private:
    TPooledFrame* newest_ = nullptr;
};

class TScriptFunction : public TKelnoVar {
public:
    // Access levels.
    static constexpr uint8_t accessProtected = 0;
    static constexpr uint8_t accessPublic = 1;
    static constexpr uint8_t accessPublicSoap = 2;

    // A native object named like the function that reads as its name: value kind object, the
    // "TScriptFunction" class table when one is registered, an empty frame pool.
    TScriptFunction(const TString& name, TScript* script, uint8_t accessLevel, int32_t instruction = 0);
    // Deletes the pooled frames.
    ~TScriptFunction() override;

    // The compiled script holding the code; not owned; may be null.
    TScript* script;
    uint8_t accessLevel;
    // Position of the function's first command in the script's code.
    int32_t instruction;
    // Set only on the main body of a compiled script.
    uint8_t isMain = 0;
    // Idle call frames, reused last in, first out; owned.
    TFramePool framePool;

    // Moves whenever any function dies: a frame that saw the same value when it was entered
    // knows that the functions it links (its own and its caller) still live, without asking
    // their links (vm/TCallStackEntry.h). Game thread only, like the scripts.
    static inline uint64_t deaths = 0;
};
