// The connect message: the box the player sees while a connection is made, in the language the
// options choose, and the language code it chooses by (which the actors also hand to scripts).
// Shown and hidden through the GUI core's named-control slots. Game thread only.
#pragma once

#include "base/TString.h"

// The code of a language name (any case): the prefix rules ("de" or "ger" gives "de" ...), else its
// first two letters when catalogues of that code were found, else "en" for "english", else its
// first two letters when the name (as given) is installed, else "en" (client/Languages.h).
TString getLanguageCode(const TString& name);

// The connect message's body (between "<center>" and "</center>") and its window title (empty:
// the script's title stays) for a language code, to the login server or to a named server.
TString connectMessageText(const TString& code, bool toLoginServer, const TString& serverName);
TString connectMessageTitle(const TString& code);
void showConnectMessage();
void hideConnectMessage();
