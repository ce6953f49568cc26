/*
 * Checks that queued log records wait until a catcher exists, then reach it in queue order and
 * leave the queue empty. The fixture's Catcher hands both script hooks to file-scope functions,
 * and these read and fill file-scope state that the tests set and inspect. The record queue and
 * that state outlive a single test, so SetUp clears them first. Two further tests cover ordinary
 * console logging, which must not fill the queue, and removal of a leftover console log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LogForwarding.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace log_forwarding_test {

namespace {

using testing_support::bytes;
using testing_support::str;

// What the delivery hook received, and whether a catcher "exists".
bool catcherExists = false;
std::vector<std::string> delivered;
// Run inside a delivery, once, when set.
void (*duringDelivery)() = nullptr;

bool hasCatcher() {
    return catcherExists;
}

// Flattens a record to text|red,green,blue|category so that one string comparison covers all its
// fields. std::to_string prints six decimals, so a green of 0.5 appears as 0.500000.
void deliver(const TLogRecord& record) {
    delivered.push_back(bytes(record.text) + "|" + std::to_string(record.red) + "," +
                        std::to_string(record.green) + "," + std::to_string(record.blue) + "|" +
                        bytes(record.category));
    if (auto action = duringDelivery) {
        // Cleared before the call, because the action may itself cause a delivery and would
        // otherwise run again.
        duringDelivery = nullptr;
        action();
    }
}

class LogForwardingTest : public ::testing::Test {
protected:
    struct Catcher : ScriptEvents {
        bool catchesLogMessages() override { return hasCatcher(); }
        void deliverLogRecord(const TLogRecord& record) override { deliver(record); }
    } catcher_;
    // Declared after catcher_, so it is destroyed first and the object it refers to is still alive
    // then.
    ScopedSeam<ScriptEvents> script_{catcher_};
    ScopedValue<HostState> host_{hostState()};

    void SetUp() override {
        clearLogRecordQueue();
        catcherExists = false;
        delivered.clear();
        duringDelivery = nullptr;
    }
    void TearDown() override { clearLogRecordQueue(); }
};

TEST_F(LogForwardingTest, RecordsWaitForACatcherThenArriveInOrderInOneCall) {
    queueLogRecord("first", 1, 0, 0, "files");
    queueLogRecord("second", 0, 0.5, 0, "net");
    forwardLogMessages();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(logRecordQueue().count(), 2);

    queueLogRecord("third", 0, 0, 0.5, "game");
    catcherExists = true;
    forwardLogMessages();
    EXPECT_EQ(delivered, (std::vector<std::string>{"first|1.000000,0.000000,0.000000|files",
                                                   "second|0.000000,0.500000,0.000000|net",
                                                   "third|0.000000,0.000000,0.500000|game"}));
    EXPECT_EQ(logRecordQueue().count(), 0);

    forwardLogMessages();
    EXPECT_EQ(delivered.size(), 3u);
}

TEST_F(LogForwardingTest, WithoutDeliveryHooksRecordsStayQueued) {
    // Takes the place of the fixture's catcher for this test, leaving no hooks to ask or deliver
    // to.
    ScopedSeam<ScriptEvents> none;
    queueLogRecord("kept", 0, 0, 0, "");
    forwardLogMessages();
    EXPECT_EQ(logRecordQueue().count(), 1);
}

TEST_F(LogForwardingTest, ACatcherThatQueuesAndForwardsIsNotReenteredAndLosesNothing) {
    catcherExists = true;
    queueLogRecord("a", 0, 0, 0, "");
    queueLogRecord("b", 0, 0, 0, "");
    // Runs while "a" is being delivered. The nested forward must neither deliver "b" early nor
    // pick up the new record, so the outer call ends with exactly two deliveries.
    duringDelivery = [] {
        queueLogRecord("from catcher", 0, 0, 0, "scripts");
        forwardLogMessages();
    };
    forwardLogMessages();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].substr(0, 2), "a|");
    EXPECT_EQ(delivered[1].substr(0, 2), "b|");
    // The record queued during the delivery waits for the next call.
    EXPECT_EQ(logRecordQueue().count(), 1);
    forwardLogMessages();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[2].substr(0, 13), "from catcher|");
    EXPECT_EQ(logRecordQueue().count(), 0);
}

TEST_F(LogForwardingTest, TheLogConsoleLeavesNothingOnTheQueue) {
    testing_support::LogCapture capture;
    logMessage("a console line", 1, 0, 0, "files");
    EXPECT_EQ(logRecordQueue().count(), 0);
}

TEST_F(LogForwardingTest, TheLeftoverConsoleLogIsDeletedAndItsAbsenceIsSilent) {
    testing_support::TempDir dir;
    testing_support::LogCapture capture;
    setDataFolders(str(dir.file("data")), str(dir.file("user")));
    EXPECT_EQ(bytes(consoleLogFileName()), "game_console.log");

    dir.write("user/game_console.log", "old lines\n");
    dir.write("user/other.log", "kept\n");
    deleteConsoleLog();
    EXPECT_FALSE(dir.exists("user/game_console.log"));
    EXPECT_TRUE(dir.exists("user/other.log"));

    // The file is already gone here, and deleting it again must not log a complaint.
    deleteConsoleLog();
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace

}  // namespace log_forwarding_test
