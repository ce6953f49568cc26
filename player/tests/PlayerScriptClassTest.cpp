// The members scripts see on the script class "TPlayer": its own entries with their types and
// which of them scripts may write. Moving code out of the player must leave this list as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/TList.h"
#include "player/TPlayer.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_script_class_test {

namespace {

// One entry as scripts see it: "name type r/w" for a property ("-" where the side is missing),
// "name(signature) result" for a method.
std::string describe(const TScriptProperty& entry) {
    std::string text = entry.getName().text();
    if (entry.isMethod()) {
        return text + "(" + entry.signature.text() + ") " + entry.resultLetter;
    }
    text += ' ';
    text += entry.typeLetter;
    text += entry.getter ? " r" : " -";
    text += entry.setter ? "w" : "-";
    return text;
}

TEST(PlayerScriptClass, OwnMembersAreTheOnesScriptsRead) {
    TProperties* table = TPlayer::table();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->parentName.text(), "TServerPlayer");

    std::unique_ptr<TList> own(table->getOwnProperties());
    ASSERT_NE(own, nullptr);
    std::vector<std::string> members;
    for (int i = 0; i < own->count(); ++i) {
        members.push_back(describe(*static_cast<TScriptProperty*>(own->get(i))));
    }
    std::sort(members.begin(), members.end());

    const std::vector<std::string> expected = {
        "ap i rw",
        "bombs i rw",
        "chat s rw",
        "darts i rw",
        "defaultwalkspeed d rw",
        "freezetime d rw",
        "glovepower i rw",
        "hearts d rw",
        "hp d rw",
        "hurt b r-",
        "hurtdx d r-",
        "hurtdy d r-",
        "hurted b r-",
        "hurtpower d r-",
        "isobserver b r-",
        "letters s rw",
        "map b r-",
        "maxhp i rw",
        "online b r-",
        "paused b r-",
        "playerlisticon i rw",
        "reading b r-",
        "selectedweapon i r-",
        "setlevel2(sdd) v",
        "shieldimg s rw",
        "showstats i r-",
        "sprite i rw",
        "swimming b r-",
        "swordimg s rw",
        "weapon o r-",
        "weapons o r-",
    };
    EXPECT_EQ(members, expected);
}

}  // namespace

}  // namespace player_script_class_test
