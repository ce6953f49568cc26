// The in-memory form of a short secret text (a login name or password held for the run): every
// byte is replaced by a transform that depends on its position, so the plain text never sits in
// memory as one readable run. It hides nothing from anyone who reads this code; it only keeps the
// text out of plain sight in a memory dump. The length is kept; unscrambleName undoes
// scrambleName exactly, for any bytes. Pure functions; any thread.
#pragma once

#include "base/TString.h"

TString scrambleName(const TString& text);
TString unscrambleName(const TString& text);
