// What the network client adds to the engine at start-up: the server name ("Offline"), the
// game server of base/hooks.h (NetGameServer), the client's connection, server-change and account hooks
// (client/hooks.h, client/settings/hooks.h), the player lookups of script/hooks.h, and its script
// names (the ping connection's functions, the server name, start-connect texts and server warp).
// Idempotent; game thread.
#pragma once

#include "base/hooks.h"

// The game server as the current client answers it. Tests that record one call while a real
// client runs derive from it.
class NetGameServer : public GameServer {
public:
    bool hasClient() override;
    // The server value of packet 108 is the option word while the server has sent one.
    uint32_t clientOptions() override;
    bool clientServerTime(int32_t& serverTime) override;
    // The class cache gives the CRC of its copy; the server wants the copy's time instead.
    void requestClass(const TString& name, uint32_t crc) override;
    // The current client's file requests; nothing without one.
    void requestFile(const TString& name) override;
    void requestFileUpdate(const TString& name) override;
    void clearFileNotFound(const TString& name) override;
};

void installNet();
