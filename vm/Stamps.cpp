/*
 * Counts up before returning, so each stamp exceeds those before it.
 */
#include "vm/Stamps.h"

namespace vm {

namespace {

uint64_t stampCounter = 0;

}  // namespace

uint64_t nextStamp() {
    return ++stampCounter;
}

uint64_t lastStamp() {
    return stampCounter;
}

}  // namespace vm
