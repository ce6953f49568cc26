/*
 * Makes a function object that reads as its own name and walks and empties its pool of idle call
 * frames.
 */
#include "script/TScriptFunction.h"

#include "script/TProperties.h"

TScriptFunction::TScriptFunction(const TString& name, TScript* script, uint8_t accessLevel,
                                 int32_t instruction)
    : TKelnoVar(name), script(script), accessLevel(accessLevel), instruction(instruction) {
    objectKind = objectNative;
    valueKind = valueObject;
    text = name;
    textValid = 1;
    // The compiled-code units register the table; without them the default table stays.
    static const TString& tableName = *new TString("TScriptFunction");
    if (TProperties* table = TProperties::find(tableName)) classTable = table;
}

TScriptFunction::~TScriptFunction() {
    ++deaths;
    framePool.clear();
}

int TFramePool::count() const {
    int count = 0;
    for (const TPooledFrame* frame = newest_; frame; frame = frame->nextPooled) ++count;
    return count;
}

TKelnoVar* TFramePool::get(int index) const {
    // The list runs from newest to oldest while index counts from the oldest: of 3 frames, index 0
    // lies 2 steps from newest_, and index 3 gives -1 and so null.
    int fromNewest = count() - 1 - index;
    if (index < 0 || fromNewest < 0) return nullptr;
    const TPooledFrame* frame = newest_;
    for (; fromNewest > 0; --fromNewest) frame = frame->nextPooled;
    return frame->pooledSelf;
}

// take() unlinks each frame before it is deleted, so no link is read from a freed frame.
void TFramePool::clear() {
    while (TPooledFrame* frame = take()) delete frame->pooledSelf;
}
