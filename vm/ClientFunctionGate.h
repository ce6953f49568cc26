// Which kinds of script may call the client's own functions, those named "Zerazuzev_…".
//
// Every script runs with its object's protection level: 0 for a game server's weapons, 1 for what
// a login server sent, 2 for the built-in start scripts (and offline play). A game server's
// scripts reach none of these functions. A login server's scripts are the scripted GUI of the
// login and server-list screens, the options and the player list, and they stay when play moves
// on to a game server; so they reach every function that GUI needs, and only those of the rest
// that touch nothing of value. What is left (functions that write files, read or change the
// login data, or start processes, and that no login-server screen calls) belongs to the built-in
// start scripts alone.
//
// The table below holds one row per such function the client knows, registered or not, so a
// function registered later finds its row waiting; a test walks every registration and asks for
// its row. A name without a row keeps the rule of the prefix alone (any protected object). The
// few functions without the prefix that reach outside the client (they open addresses or the
// image picker) have rows too, open to every kind of script, so the table shows them beside the
// others.
#pragma once

#include <cstdint>
#include <span>

#include "base/TString.h"

namespace vm {

// What a client function touches.
enum class ClientFunctionTouches : uint8_t {
    other,        // nothing of the ones below (display, input, settings in memory, facts)
    readsFiles,   // reads files or lists folders
    network,      // opens or allows connections
    writesFiles,  // writes or changes files
    account,      // reads or changes the nickname or the account names
    credentials,  // reads or changes the password
    processes,    // starts or replaces programs
};

// The kinds of script that call a function where the client's own behaviour shows it called.
enum ClientFunctionCallers : uint8_t {
    calledByNoneShown = 0,
    calledByStartScripts = 1,  // the built-in start scripts
    calledByLoginServer = 2,   // a login server's scripts (the scripted login GUI)
    // A game server's weapons too: only a function without the prefix, which the gate never
    // stops (its own guard stands instead: a pace, a scheme check, the user's choice).
    calledByGameServer = 4,
};

struct ClientFunctionRow {
    const char* name;  // as registered; looked up ignoring letter case
    ClientFunctionTouches touches;
    uint8_t callers;  // ClientFunctionCallers bits
};

// The whole table, in the order of the names.
std::span<const ClientFunctionRow> clientFunctionRows();

// The row of a name (any letter case), or null.
const ClientFunctionRow* findClientFunctionRow(const TString& name);

// True when a login server's scripts may call the function of this row: a login-server screen
// calls it, or it touches no files it writes, no login data and no processes.
bool openToLoginServer(const ClientFunctionRow& row);

// True when a script running with this protection level may call the native of this name (a name
// beginning with the prefix; the caller tests that). A refusal of a login server's script is
// logged once per function and run of the program.
bool clientFunctionAllowed(const TString& name, int protectionLevel);

// Forgets which refusals were logged (tests).
void resetClientFunctionGateLog();

}  // namespace vm
