// The state the two shell threads share, and the input queue between them.
#include <gtest/gtest.h>

#include <thread>

#include "platform/InputQueue.h"
#include "platform/ShellState.h"

namespace shell_state_test {
namespace {

// chooseOffline must record the choice before it changes the mode. In the reverse order, this
// thread could leave its loop and still read false.
TEST(ShellState, AnOfflineChoiceIsSeenByTheThreadThatSawTheModeLeaveTheChooser) {
    shell::resetShellState();
    shell::setUIMode(ShellUIMode::OnlineChooser);
    std::thread chooser([] { shell::chooseOffline(); });
    while (shell::uiMode() == ShellUIMode::OnlineChooser) std::this_thread::yield();
    // Checked before the join, because joining would itself make the other thread's writes visible
    // and hide a wrong order.
    EXPECT_TRUE(shell::offlineChosen());
    chooser.join();
    shell::resetShellState();
}

// A second reading replaces the first, and taking it uses it up.
TEST(ShellState, OnlyTheLastOfTwoReadingsIsAnnouncedAndOnlyOnce) {
    shell::resetShellState();
    shell::AcceleratorReading reading;
    EXPECT_FALSE(shell::takeAcceleratorReading(reading));
    shell::setAccelerator(1, 2, 3);
    shell::setAccelerator(4, 5, 6);
    ASSERT_TRUE(shell::takeAcceleratorReading(reading));
    EXPECT_EQ(reading.x, 4);
    EXPECT_EQ(reading.z, 6);
    EXPECT_FALSE(shell::takeAcceleratorReading(reading));
    // Reading the values this way still works after the reading has been taken.
    EXPECT_EQ(shell::acceleratorValues().y, 5);
    shell::resetShellState();
}

TEST(ShellState, TheQueueHandsRecordsOverInOrderWithTextsOfTheirOwn) {
    clearInputQueue();
    TString shared = "typed";
    // Capturing by reference is fine here, as the join comes before shared goes away and before
    // the records are taken.
    std::thread producer([&] {
        for (int i = 0; i < 3; ++i) {
            auto record = std::make_unique<TInputEvent>();
            record->type = InputKeyboardText;
            record->text = shared;
            record->touchIndex = i;
            queueInputEvent(std::move(record));
        }
    });
    producer.join();
    auto records = takeInputEvents();
    ASSERT_EQ(records.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i]->touchIndex, i);
        EXPECT_EQ(records[i]->text, shared);
        // Compares buffer addresses, where the line above compared contents.
        EXPECT_NE(records[i]->text.text(), shared.text()) << "a buffer of its own";
    }
    EXPECT_TRUE(takeInputEvents().empty());
}

}  // namespace
}  // namespace shell_state_test
