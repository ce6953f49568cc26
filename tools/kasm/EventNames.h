// The built-in script event names that the header word of compiled code refers to by bit:
// bit i stands for event id i. Ids with an empty name exist but cannot be named.
#pragma once

#include <cstdint>
#include <string_view>

namespace kasm {

class EventNames {
public:
    static constexpr int count = 27;
    // The name of event id i (lower case), empty for an unnamed id or one out of range.
    static std::string_view name(int id);
    // The id of that name, ignoring letter case; -1 when there is none.
    static int find(std::string_view name);
};

}  // namespace kasm
