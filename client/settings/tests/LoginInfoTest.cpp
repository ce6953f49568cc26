// The login record, the recent accounts and the password store in ".registry".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/Registry.h"
#include "base/ScrambledName.h"
#include "base/TStringList.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/tests/OptionsTestSupport.h"
#include "testing/ScopedSeam.h"
#include "testing/vm/VmTestWorld.h"

namespace {

using options_test::bytes;
using options_test::str;

// The list is compared in order by the tests, with the most recent account first.
std::vector<std::string> recent() {
    return testing_support::itemsOf(recentAccountNames());
}

// An entry that does not exist reads as empty text, so a comparison with "" cannot tell a missing
// entry from one that holds nothing.
std::string registry(const std::string& key) {
    return bytes(getRegistryValue(str(key)));
}

class LoginInfo : public options_test::SettingsFixture {
protected:
    // The recorder is a nested struct without a pointer to its fixture, so it finds the running
    // test through this static. The pointer is set and cleared with each fixture object, which
    // gtest creates anew for every test.
    LoginInfo() { active_ = this; }
    ~LoginInfo() override { active_ = nullptr; }

    // A fresh run: the record and the key are gone, ".registry" stays.
    void newRun() {
        // Record and key are dropped before the load, so whatever the load brings back can only
        // have come from ".registry". Without the reset a test could pass on values still in
        // memory.
        resetLoginInfo();
        setPasswordStoreKey(TString());
        loadLoginInfo();
    }

    // The accounts given to the local player.
    struct AccountRecorder final : SettingsLocalPlayer {
        void setAccountName(const TString& account) override {
            active_->playerAccounts.push_back(bytes(account));
        }
    };

    static inline LoginInfo* active_ = nullptr;
    testing_support::VmTestWorld world;
    std::vector<std::string> playerAccounts;

private:
    // Must be declared before player_, which holds on to it: members are destroyed in reverse
    // order, so the seam ends while the recorder still exists.
    AccountRecorder recorder_;
    ScopedSeam<SettingsLocalPlayer> player_{recorder_};
};

TEST_F(LoginInfo, WithoutARegistryTheRecordHasItsDefaults) {
    loadLoginInfo();
    EXPECT_EQ(bytes(loginNickname()), "iPhone player");
    EXPECT_EQ(bytes(loginAccountName()), "");
    EXPECT_EQ(bytes(loginPassword()), "");
    EXPECT_TRUE(recent().empty());
}

TEST_F(LoginInfo, SelectedAccountsKeepTheFiveMostRecentFirst) {
    // Six names go in and the list holds five, so "A", the oldest, falls out.
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) selectLoginAccount(name);
    EXPECT_EQ(recent(), (std::vector<std::string>{"F", "E", "D", "C", "B"}));
    // Selecting a name already in the list moves it to the front instead of adding it twice:
    // F,E,D,C,B becomes C,F,E,D,B and nothing drops out.
    selectLoginAccount("C");
    EXPECT_EQ(recent(), (std::vector<std::string>{"C", "F", "E", "D", "B"}));
    EXPECT_EQ(registry("accountname"), "C,F,E,D,B");

    // The first name of the stored list is also the account name after a new run, although no test
    // code selects it again.
    newRun();
    EXPECT_EQ(recent(), (std::vector<std::string>{"C", "F", "E", "D", "B"}));
    EXPECT_EQ(bytes(loginAccountName()), "C");
}

TEST_F(LoginInfo, GuestAndCookieNamesAreNeverRemembered) {
    world.setLocalPlayer(world.addPlayer("me"));
    selectLoginAccount("Bob");
    // The names differ in case and in what follows the word. All three become the current account
    // and reach the player, but neither the list nor its registry entry changes.
    for (const char* name : {"guest", "Guest_12", "COOKIE"}) {
        selectLoginAccount(name);
        EXPECT_EQ(bytes(loginAccountName()), name);
        EXPECT_EQ(playerAccounts.back(), name);
    }
    EXPECT_EQ(recent(), (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(registry("accountname"), "Bob");
}

TEST_F(LoginInfo, NamesWithQuotesAndBackslashesComeBackWholeAndCommasStayOut) {
    selectLoginAccount("plain name_1");
    selectLoginAccount("O'Neil \"Q\" a\\b");
    // The registry text separates names by commas. A name with a comma still becomes the account
    // in use, but it does not enter the list.
    selectLoginAccount("one,two");
    EXPECT_EQ(bytes(loginAccountName()), "one,two");
    newRun();
    EXPECT_EQ(recent(), (std::vector<std::string>{"O'Neil \"Q\" a\\b", "plain name_1"}));
}

TEST_F(LoginInfo, FieldsAreHeldScrambledAndRenewedIntoNewBuffers) {
    setLoginNickname("Kay");
    setLoginAccountName("Bob");
    setLoginPassword(password("secret1"));
    // The order must match the field numbers of loginInfoHeldText: 0 is the nickname, 1 the
    // account name, 2 the password.
    const std::string plain[] = {"Kay", "Bob", "secret1"};
    // Kept across the renewal so that each field's new buffer can be compared with its earlier
    // one.
    TString before[3];
    for (int field = 0; field < 3; ++field) {
        before[field] = loginInfoHeldText(field);
        EXPECT_NE(bytes(before[field]), plain[field]);
        EXPECT_EQ(bytes(unscrambleName(before[field])), plain[field]);
    }
    renewLoginInfoBuffers();
    for (int field = 0; field < 3; ++field) {
        const TString after = loginInfoHeldText(field);
        EXPECT_FALSE(after.sharesBufferWith(before[field])) << field;
        // Renewal changes only where the text lies: the scrambled characters stay the same, and so
        // do the values the getters return.
        EXPECT_EQ(bytes(after), bytes(before[field]));
    }
    EXPECT_EQ(bytes(loginNickname()), "Kay");
    EXPECT_EQ(bytes(loginAccountName()), "Bob");
    EXPECT_EQ(bytes(loginPassword()), "secret1");
}

TEST_F(LoginInfo, TheStoredFormIsOneAndFortyEightCharactersUnderBothKeys) {
    selectLoginAccount("Bob");
    setLoginPassword(password("hunter2"));
    const std::string stored = registry("Bob:pass");
    secret(str(stored));
    ASSERT_EQ(stored.size(), 49u);
    EXPECT_EQ(stored[0], '1');
    // The range from ' ' to '/' is 0x20 to 0x2F, sixteen characters, so stored text contains no
    // letters, digits or line breaks after the leading "1".
    for (size_t i = 1; i < stored.size(); ++i) {
        EXPECT_GE(stored[i], ' ');
        EXPECT_LE(stored[i], '/');
    }
    EXPECT_EQ(registry("password"), stored);

    // Storing the same password again gives a different text, and both texts unscramble to it.
    // Stored forms therefore cannot be compared to find out whether two passwords are equal.
    setLoginPassword(password("hunter2"));
    const std::string again = registry("Bob:pass");
    secret(str(again));
    EXPECT_NE(again, stored);
    EXPECT_EQ(bytes(unscramblePassword(str(stored))), "hunter2");
    EXPECT_EQ(bytes(unscramblePassword(str(again))), "hunter2");

    newRun();
    EXPECT_EQ(bytes(loginPassword()), "hunter2");
}

TEST_F(LoginInfo, GuestAccountsAndTheOptionKeepPasswordsInTheRecordOnly) {
    // The name is set rather than selected, because selecting would write the account list and the
    // last check expects no ".registry" at all.
    setLoginAccountName("Guest_12");
    setLoginPassword(password("guestpw"));
    EXPECT_EQ(bytes(loginPassword()), "guestpw");
    EXPECT_EQ(registry("password"), "");
    EXPECT_EQ(registry("Guest_12:pass"), "");

    setLoginAccountName("Bob");
    // The option is set before the password, since it is the password setter that decides whether
    // to write.
    clientOptions().dontSavePasswords = true;
    setLoginPassword(password("bobpw"));
    EXPECT_EQ(bytes(loginPassword()), "bobpw");
    EXPECT_EQ(registry("Bob:pass"), "");
    EXPECT_FALSE(userFileExists(".registry"));
}

TEST_F(LoginInfo, StoredValuesReadBackByTheirRules) {
    // An empty password is stored and reads back empty.
    selectLoginAccount("Bob");
    // Even an empty password takes the full 49 characters, which sets it apart from a missing
    // entry and keeps its length from showing.
    setLoginPassword(TString());
    EXPECT_EQ(registry("Bob:pass").size(), 49u);
    newRun();
    EXPECT_EQ(bytes(loginPassword()), "");

    // 48 characters without the leading "1": damaged.
    const std::string whole = bytes(scramblePassword(password("abc123")));
    secret(str(whole));
    EXPECT_EQ(bytes(unscramblePassword(str(whole.substr(1)))), "###");
    // Written straight to the registry, past the password setter, so that the load itself meets
    // the damaged text. It yields "###" rather than an empty password.
    ASSERT_TRUE(setRegistryValue("Bob:pass", str(whole.substr(1))));
    newRun();
    EXPECT_EQ(bytes(loginPassword()), "###");
}

TEST_F(LoginInfo, AccountsDifferingInCaseKeepSeparatePasswords) {
    selectLoginAccount("Bob");
    setLoginPassword(password("upper-pw"));
    selectLoginAccount("bob");
    setLoginPassword(password("lower-pw"));
    EXPECT_EQ(bytes(unscramblePassword(getRegistryValue("Bob:pass"))), "upper-pw");
    EXPECT_EQ(bytes(unscramblePassword(getRegistryValue("bob:pass"))), "lower-pw");
}

TEST_F(LoginInfo, ALoadNeverGivesAnotherAccountsPassword) {
    selectLoginAccount("A");
    setLoginPassword(password("a-secret"));
    // "B" has no password of its own. The load must leave it empty instead of falling back on the
    // one last set for "A".
    selectLoginAccount("B");
    newRun();
    EXPECT_EQ(bytes(loginAccountName()), "B");
    EXPECT_EQ(bytes(loginPassword()), "");

    // Switching accounts left the entry of "A" in place, so its password returns once it is the
    // selected account again.
    selectLoginAccount("A");
    newRun();
    EXPECT_EQ(bytes(loginPassword()), "a-secret");
}

TEST_F(LoginInfo, APasswordTooLongToStoreIsKeptForTheRunAndItsEntriesRemoved) {
    selectLoginAccount("Bob");
    // Gives both entries a value first. If they outlived the longer password, the next run would
    // log in with this outdated one.
    setLoginPassword(password("short-one"));
    // These are 30 characters, 26 letters and 4 digits, more than the fixed stored form takes.
    const TString longOne = password("abcdefghijklmnopqrstuvwxyz0123");
    log.clear();
    setLoginPassword(longOne);
    EXPECT_EQ(bytes(loginPassword()), bytes(longOne));
    EXPECT_EQ(registry("Bob:pass"), "");
    EXPECT_EQ(registry("password"), "");
    EXPECT_EQ(log.texts("login").size(), 1u);
    newRun();
    EXPECT_EQ(bytes(loginPassword()), "");
}

// Account names come from the user and from servers: names the registry cannot hold as a key are
// refused there with a line that names neither key nor password.
TEST_F(LoginInfo, AccountsTheRegistryRefusesStoreNothingUnderThem) {
    // The refusal concerns the registry only: the password stays usable in the record for this
    // run.
    for (const char* name : {"a=b", "line\nbreak"}) {
        selectLoginAccount(name);
        setLoginPassword(password("refused-pw"));
        EXPECT_EQ(bytes(loginPassword()), "refused-pw");
        EXPECT_EQ(registry(std::string(name) + ":pass"), "");
    }
}

TEST_F(LoginInfo, TheRegistryStaysPrivate) {
    selectLoginAccount("Bob");
    setLoginPassword(password("private-pw"));
    setLoginNickname("Kay");
    struct stat info {};
    ASSERT_EQ(stat(user.file(".registry").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others. Several entries were written before, so the mode holds after
    // repeated saves too.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LoginInfo, PasswordsReadBackOnlyUnderTheKeyThatWroteThem) {
    selectLoginAccount("Bob");
    setLoginPassword(password("keyed-pw"));
    const TString stored = getRegistryValue("Bob:pass");
    secret(stored);

    // Rebuilt from scratch, as on a new run: the same default.
    setPasswordStoreKey(TString());
    EXPECT_EQ(passwordStoreKey().length(), 8);
    EXPECT_EQ(bytes(unscramblePassword(stored)), "keyed-pw");

    // Also eight characters long, so only the content of the key differs. What the wrong key
    // yields is left open; it just must not be the password.
    setPasswordStoreKey("other-k!");
    EXPECT_EQ(bytes(passwordStoreKey()), "other-k!");
    EXPECT_NE(bytes(unscramblePassword(stored)), "keyed-pw");
}

}  // namespace
