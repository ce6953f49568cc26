// The session's decisions around connections that the network client does not make itself: the
// start request of a URL that opened the program, the server list, what a closed or failed
// connection leads to (next login host, message and re-login, offline play, the no-internet
// alert) and the account web page. The connect message is client/ConnectMessage.h.
// Game thread only.
#pragma once

#include "base/TString.h"
#include "client/ConnectMessage.h"
#include "client/SessionState.h"

class TGame;

// The account web site's host, used when a web page is not an http URL; empty: such a page
// opens nothing.
extern TString accountWebHost;

// "kelno://" or "kelno3://" taken off, then split at the first "/" into server and parameters,
// both trimmed. Any bytes are accepted.
void handleUrlScheme(const TString& url);

// With a connection the universe gets "onOpenServerList"; without one, outside setup mode and
// with a stored account and password, a connect to the first login host.
void openServerList();

// A connect to the first login host as server "Login", after chooseLoginServerAccount
// (GuestLogin.h) has put the guest (or the plug-in's cookie) in the login record.
bool connectToLoginServer();

// The closed connection: next login host, or the message, then a re-login, offline play (with the
// message on screen) or the no-internet alert. Nothing without a connection. The first re-login
// after a lost game server is made at once, each further one of a run waits 1, 2, 4 ... up to 30 s
// (runPacedRelogin makes it); a login that reaches a level ends the run.
void handleDisconnectNow(TGame* game, bool notifyHost);
// Every frame of the game: the re-login whose pause is over, and the end of a run.
void runPacedRelogin();
// Forgets the run and any waiting re-login (tests, a new session).
void resetPacedRelogin();

// The account web page address for the account, cookie and page; empty when neither the page
// nor accountWebHost gives a host. The base64 texts are percent-encoded, so "+", "/" and "="
// reach the site as they are.
TString buildWebPageUrl(const TString& account, const TString& cookie, const TString& page);
// Opens the pending web page once 0.5 s have passed since the request.
void openPendingWebPageNow(TGame* game);
