// Calls from script code into native functions of class tables (global functions and methods).
//
// The call instruction's group lies on the stack as a marker, the arguments (the first nearest
// the top) and the function cell. callNativeEntry checks the argument count and the rights
// that a native asks for, converts the argument cells in place by the entry's signature letters
// (TScriptMachineImpl::prepareArguments), and hands them to TScriptMachineImpl::callNative, which
// fills one typed slot per letter and stores the typed result in the marker cell:
//   b  1 when the whole-number reading is not 0, else 0     d f  the number
//   i  the whole-number reading, saturated to 32 bits        u    the same, saturated to 0..2^32-1
//   c s  the text                                            o    the object (null for none)
//   X  every remaining argument in one temporary object (one value) or array (several); null
//      when none remained
// Any other letter uses up an argument and passes nothing. At most maxNativeArguments slots are
// filled, a method's object included. Game thread only.
#pragma once

#include "base/TString.h"

class TKelnoVar;
class TScriptMachineImpl;
class TScriptProperty;

namespace vm {

// The arguments a signature needs: one per letter, a trailing 'X' not counted.
int requiredArgumentCount(const TString& signature);

// True for the natives that only protected objects' scripts may call.
bool isProtectedNative(const TScriptProperty& entry);

enum class NativeCallOutcome {
    called,     // the marker holds the result
    notEnough,  // too few arguments: errorText says so, nothing was called
    refused,    // the running object may not call it: as if there were no such function
    // a budget of the run refused what the native made (reported, and
    // TScriptMachineImpl::nativeOverBudget set): the run ends
    overBudget,
};

// Calls the native entry of a call group whose function cell has been popped (the arguments lie
// between markerIndex and the top). object is the entry's owner: the method's object, or the
// universe (or null) for a global function. On success the stack is cut back to the marker,
// which holds the result; otherwise the stack is left to the caller.
NativeCallOutcome callNativeEntry(TScriptMachineImpl& machine, TScriptProperty* entry, TKelnoVar* object,
                                  int markerIndex, TString& errorText);

// callNativeEntry once its checks passed (enough arguments, the rights): prepares the arguments,
// calls and stores the result; called or overBudget.
NativeCallOutcome runNativeEntry(TScriptMachineImpl& machine, const TScriptProperty& entry, TKelnoVar* object,
                                 int markerIndex);

}  // namespace vm
