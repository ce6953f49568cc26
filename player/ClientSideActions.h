// A client-side trigger action from the server: the weapon it is for, the event its script hears
// and the parameters. It waits in the local player's queue (TPlayer::clientSideActions) until
// that weapon and its script code have arrived.
#pragma once

#include "base/TString.h"

class TKelnoVar;

class TClientSideAction {
public:
    // From the text after "clientside,": the weapon's name up to the first comma (the whole text
    // without one), the rest as the parameter array (an empty array without a comma).
    explicit TClientSideAction(const TString& text);
    // The same names and a deep copy of the parameters; the type is taken as it is.
    TClientSideAction(const TClientSideAction& other);
    TClientSideAction& operator=(const TClientSideAction&) = delete;
    ~TClientSideAction();

    // The weapon's name.
    TString action;
    // The event the weapon hears: "actionclientside" for what the server sends.
    TString type;
    // Owned; may be null.
    TKelnoVar* params = nullptr;
};
