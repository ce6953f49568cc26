/*
 * Translates between event bit numbers and their names through one table in which the position is
 * the number. Numbers without a name hold an empty string, and both lookups treat those as
 * missing.
 */
#include "tools/kasm/EventNames.h"

namespace kasm {

namespace {

// Entries must be lowercase, because find lowers only the name it is given. Inserting or removing
// one shifts the numbers of all that follow.
constexpr std::string_view names[EventNames::count] = {
    "playerenters",       // 0
    "playertouchsme",     // 1
    "playertouchsother",  // 2
    "playerchats",        // 3
    "playerhurt",         // 4
    "playerdies",         // 5
    "playerlaysitem",     // 6
    "playerendsreading",  // 7
    "compusdied",         // 8
    "emoticon",           // 9
    "mousedown",          // 10
    "mouseup",            // 11
    "mousewheel",         // 12
    "exploded",           // 13
    "wasshot",            // 14
    "waspelt",            // 15
    "keypressed",         // 16
    "actionprojectile2",  // 17
    "",                   // 18
    "",                   // 19
    "",                   // 20
    "playerleaves",       // 21
    "washit",             // 22
    "",                   // 23
    "",                   // 24
    "shapetrigger",       // 25
    "playanimation",      // 26
};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view EventNames::name(int id) {
    // An unnamed number and one out of range give the same empty view.
    return id >= 0 && id < count ? names[id] : std::string_view();
}

int EventNames::find(std::string_view name) {
    // Without this test an empty name would match the first unnamed entry, 18.
    if (name.empty()) return -1;
    for (int id = 0; id < count; ++id) {
        std::string_view candidate = names[id];
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = lower(name[i]) == candidate[i];
        if (same) return id;
    }
    return -1;
}

}  // namespace kasm
