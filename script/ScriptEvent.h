// The built-in script events: numbered engine events (a player enters, touches, chats; the
// mouse; shots and hits) that scripts handle by id. The numbering and names are the compiled
// code's; the script objects only pass the id through to the per-object script state.
#pragma once

#include <cstdint>

// Ids 0 to 26; the names come with the compiled-code units.
enum script_event : int32_t {};

constexpr int32_t scriptEventCount = 27;
