/*
 * Drives the registry functions against real files in a temporary folder and compares the exact
 * bytes left on disk. A set goes through setRegistryValue to user/.registry; a get comes back
 * through getRegistryValue, which falls back on tmp/.registry. The data folders are process-wide
 * state, so the fixture points them into its own folder before a test and clears them afterwards.
 * Later tests turn to what must not change: refused entries, failed saves and unreadable files
 * leave the old content in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Registry.h"
#include "base/hooks.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/WithoutPermissionOverride.h"

// Everything below is local to this file (the tests build in unity batches).
namespace registry_test {

namespace {

using testing_support::bytes;
using testing_support::str;

using testing_support::WithoutPermissionOverride;

// The application folder is dir/app/, the user folder dir/user/; the fallback file then lies
// in dir/tmp/.
class RegistryTest : public ::testing::Test {
protected:
    // Only the names are set: the user folder does not exist yet, so a first save has to create
    // it.
    void SetUp() override { setDataFolders(str(dir.file("app")), str(dir.file("user"))); }
    // Runs while dir still exists; without it the process would keep naming a deleted folder.
    void TearDown() override { setDataFolders("", ""); }

    std::string file() const { return dir.read("user/.registry"); }
    // A key found in neither file comes back as an empty string, so these tests cannot tell
    // missing from empty.
    std::string value(const char* key) const { return bytes(getRegistryValue(key)); }

    testing_support::TempDir dir;
    testing_support::LogCapture log;
};

TEST_F(RegistryTest, EntriesKeepTheOrderOfTheirFirstSetting) {
    EXPECT_TRUE(setRegistryValue("a", "1"));
    EXPECT_TRUE(setRegistryValue("b", "2"));
    EXPECT_TRUE(setRegistryValue("a", "3"));
    // The third call rewrites the line of a where it stands: a=1, b=2 becomes a=3, b=2, with no
    // second a line.
    EXPECT_EQ(file(), "a=3\nb=2\n");
    EXPECT_EQ(value("a"), "3");
    EXPECT_EQ(value("b"), "2");
}

TEST_F(RegistryTest, AnEmptyValueRemovesTheLineAndAMissingKeyStaysMissing) {
    ASSERT_TRUE(setRegistryValue("a", "1"));
    ASSERT_TRUE(setRegistryValue("b", "2"));
    EXPECT_TRUE(setRegistryValue("a", ""));
    EXPECT_EQ(file(), "b=2\n");
    // Removing a key that was never there counts as success.
    EXPECT_TRUE(setRegistryValue("c", ""));
    EXPECT_EQ(file(), "b=2\n");
    EXPECT_EQ(value("a"), "");
}

TEST_F(RegistryTest, KeysMatchWholeAndValuesComeBackWhole) {
    // Stored first, so that a search matching only the start of a line would wrongly answer for a.
    ASSERT_TRUE(setRegistryValue("ab", "long"));
    EXPECT_EQ(value("a"), "");
    // Only the first equals sign separates: the line a=x=y=z splits into a and x=y=z.
    ASSERT_TRUE(setRegistryValue("a", "x=y=z"));
    EXPECT_EQ(value("a"), "x=y=z");
    EXPECT_EQ(value("ab"), "long");
    EXPECT_EQ(value("A"), "");  // case-sensitive
    EXPECT_EQ(file(), "ab=long\na=x=y=z\n");
}

TEST_F(RegistryTest, AFileWrittenElsewhereIsReadWithItsCarriageReturnsDropped) {
    dir.write("user/.registry", "nickname=Bob\r\npassword=xyz\r\n");
    EXPECT_EQ(value("nickname"), "Bob");
    EXPECT_EQ(value("password"), "xyz");
}

TEST_F(RegistryTest, TheFallbackFileAnswersUntilTheUserFileHoldsTheKey) {
    dir.write("tmp/.registry", "language=de\n");
    EXPECT_EQ(value("language"), "de");
    ASSERT_TRUE(setRegistryValue("language", "en"));
    EXPECT_EQ(value("language"), "en");
    // The fallback is only ever read.
    EXPECT_EQ(dir.read("tmp/.registry"), "language=de\n");
    EXPECT_EQ(bytes(getFallbackRegistryFilePath()), dir.file("tmp/.registry"));
}

TEST_F(RegistryTest, TheFileIsPrivateToItsOwnerEvenWhenItWasNot) {
    ASSERT_TRUE(setRegistryValue("password", "secret"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("user/.registry").c_str(), &st), 0);
    // The mask keeps the nine permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file left readable by an older program becomes private at the next write.
    ASSERT_EQ(::chmod(dir.file("user/.registry").c_str(), 0644), 0);
    ASSERT_TRUE(setRegistryValue("nickname", "Bob"));
    ASSERT_EQ(::stat(dir.file("user/.registry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(file(), "password=secret\nnickname=Bob\n");
}

TEST_F(RegistryTest, EntriesThatWouldPlantLinesOrBreakTheFormatAreRefused) {
    struct Case {
        const char* name;
        std::string key;
        std::string value;
    };
    // Written as it stands, the first value would give two lines, nickname=Bob and
    // password=planted. An equals sign is refused in keys only, since a line is split at its first
    // one.
    const std::vector<Case> cases = {
        {"line feed in value", "nickname", "Bob\npassword=planted"},
        {"carriage return in value", "nickname", "Bob\rlanguage=xx"},
        {"line feed in key", "nick\nname", "Bob"},
        {"carriage return in key", "nick\rname", "Bob"},
        {"equals sign in key", "password=x", "Bob"},
        {"empty key", "", "Bob"},
    };
    ASSERT_TRUE(setRegistryValue("nickname", "Alice"));
    const std::string before = file();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(setRegistryValue(str(c.key), str(c.value)));
        EXPECT_EQ(file(), before);
    }
    EXPECT_EQ(value("nickname"), "Alice");
    EXPECT_EQ(value("password"), "");
    // Reads of such keys find nothing either, whatever the file holds.
    dir.write("user/.registry", "password=x=1\n");
    // The line password=x=1 belongs to the key password, with the value x=1.
    EXPECT_EQ(value("password=x"), "");
    // No refusal ever prints the value, which may be a password.
    for (const std::string& line : log.texts()) EXPECT_EQ(line.find("planted"), std::string::npos) << line;
}

TEST_F(RegistryTest, AFailedSaveReportsFalse) {
    // A folder in the file's place cannot be replaced by the new file.
    ASSERT_EQ(::mkdir(dir.file("user").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("user/.registry").c_str(), 0755), 0);
    EXPECT_FALSE(setRegistryValue("a", "1"));
    EXPECT_FALSE(log.texts("files").empty());
    // No temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.file("user"))) {
        names.push_back(item.path().filename().string());
    }
    // The folder in the way is still there, and it is the only entry.
    EXPECT_EQ(names, std::vector<std::string>{".registry"});
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNotOverwritten) {
    dir.write("user/.registry", "password=secret\n");
    // Mode 0200 lets the owner write but not read, so a save that took an unreadable file for an
    // empty one would lose the password line.
    ASSERT_EQ(::chmod(dir.file("user/.registry").c_str(), 0200), 0);
    {
        // Lasts to the end of this block, so the chmod and the read below run with the usual
        // rights again.
        WithoutPermissionOverride likeAnyUser;
        if (::geteuid() == 0 && !likeAnyUser.active())
            GTEST_SKIP() << "the superuser's override cannot be put aside";
        EXPECT_FALSE(setRegistryValue("nickname", "Bob"));
    }
    ASSERT_EQ(::chmod(dir.file("user/.registry").c_str(), 0600), 0);
    EXPECT_EQ(file(), "password=secret\n");
}

TEST_F(RegistryTest, WithoutAUserFolderNothingIsWrittenAndOnlyTheFallbackIsRead) {
    dir.write("tmp/.registry", "language=de\n");
    setDataFolders(str(dir.file("app")), "");
    // An empty user folder gives an empty path, not a file in the current folder.
    EXPECT_EQ(bytes(getRegistryFilePath()), "");
    EXPECT_FALSE(setRegistryValue("language", "en"));
    EXPECT_EQ(value("language"), "de");
}

}  // namespace

}  // namespace registry_test
