// The launch check: reachability flags to a status, the interfaces as flags, and what the check
// prints and decides.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/Reachability.h"
#include "platform/ShellState.h"

namespace reachability_test {
namespace {

// What the injected reader answers.
bool readerReadable = true;
unsigned readerFlags = 0;
// Counts from the latest ScopedFakeReader, whose constructor sets it to 0.
int readerCalls = 0;

// Failed reads are counted too, and they leave flags untouched, so a caller has to go by the
// returned bool.
bool fakeReader(unsigned& flags) {
    ++readerCalls;
    if (!readerReadable) return false;
    flags = readerFlags;
    return true;
}

// Puts the fake reader in place for one test and the interfaces' reader back afterwards.
class ScopedFakeReader {
public:
    // The answers are set before the reader is installed, so no call can see those of an earlier
    // test.
    ScopedFakeReader(bool readable, unsigned flags) {
        readerReadable = readable;
        readerFlags = flags;
        readerCalls = 0;
        setReachabilityFlagsReader(fakeReader);
    }
    // Runs also when an ASSERT leaves the test early. It restores the interfaces' reader, not the
    // previous one, so two of these must not be nested.
    ~ScopedFakeReader() { setReachabilityFlagsReader(nullptr); }
};

// available and status are kept apart because they can differ: the direct link row is available
// and still NotReachable.
struct FlagsCase {
    const char* name;
    bool readable;
    unsigned flags;
    bool available;
    NetworkStatus status;
    const char* printed;
};

// Bits work in combination: 2 alone is WiFi, 2 | 4 is not reachable, and 2 | 4 | 0x40000 | 1 is
// carrier. The last row passes 2, which would mean WiFi, to show that a failed read outweighs the
// flags.
const std::vector<FlagsCase> kFlagsCases = {
    {"reachable only: WiFi", true, 2, true, ReachableViaWiFiNetwork, "Network reachable via WiFi.\n"},
    {"a connection must be set up first", true, 2 | 4, false, NotReachable, "Network not reachable.\n"},
    {"a mobile network that needs a connection", true, 2 | 4 | 0x40000 | 1, true,
     ReachableViaCarrierDataNetwork, "Network reachable via Carrier.\n"},
    {"transient without a connection needed", true, 2 | 1, true, ReachableViaCarrierDataNetwork,
     "Network reachable via Carrier.\n"},
    {"a direct link reaches no internet", true, 2 | 0x20000, true, NotReachable, "Network not reachable.\n"},
    {"not reachable", true, 0, false, NotReachable, "Network not reachable.\n"},
    {"mobile bits without reachable", true, 4 | 0x40000 | 1, false, NotReachable, "Network not reachable.\n"},
    {"flags that cannot be read", false, 2, false, NotReachable, "Network not reachable.\n"},
};

TEST(Reachability, FlagsGiveTheStatusAndTheLaunchCheckPrintsItAndChoosesTheMode) {
    struct sigaction before {};
    // With a null new action this only reads the current one. It is saved because the launch check
    // leaves SIGPIPE ignored for the whole process, and the end of the test puts it back.
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &before), 0);
    for (const FlagsCase& c : kFlagsCases) {
        SCOPED_TRACE(c.name);
        ScopedFakeReader reader(c.readable, c.flags);
        EXPECT_EQ(statusFromFlags(c.readable, c.flags), c.status);
        // A value no row uses, so a match with the row's flags proves that the call wrote it.
        unsigned seen = 0xdead;
        EXPECT_EQ(isNetworkAvailableFlags(&seen), c.available);
        if (c.readable) {
            EXPECT_EQ(seen, c.flags) << "the flags read are handed back";
        }
        EXPECT_EQ(isNetworkAvailableFlags(nullptr), c.available);
        EXPECT_EQ(internetConnectionStatus(), c.status);

        // Clears the mode the previous row left, so the one checked below comes from this row's
        // check.
        shell::resetShellState();
        testing::internal::CaptureStdout();
        EXPECT_EQ(checkNetworkReachability(), c.status);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(launchNetworkStatus(), c.status);
        // Only WiFi goes straight to Running; a carrier network, though reachable, leads to the
        // chooser just like no network.
        EXPECT_EQ(shell::uiMode(),
                  c.status == ReachableViaWiFiNetwork ? ShellUIMode::Running : ShellUIMode::OnlineChooser);
    }
    shell::resetShellState();

    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "a write to a closed socket must not end the process";
    ::sigaction(SIGPIPE, &before, nullptr);
}

// Two questions must give two reads, which shows that no answer is cached.
TEST(Reachability, EveryQuestionGoesThroughTheOneReader) {
    ScopedFakeReader reader(true, 2);
    internetConnectionStatus();
    internetConnectionStatus();
    EXPECT_EQ(readerCalls, 2);
    setReachabilityFlagsReader(nullptr);
    internetConnectionStatus();
    EXPECT_EQ(readerCalls, 2) << "null puts the interfaces' reader back";
}

// A hand-made interface list, linked in order.
struct Interfaces {
    std::vector<ifaddrs> entries;
    std::vector<std::string> names;

    // Only names and flags are stored here. Pointers wait for list(), since a growing vector moves
    // its elements and would leave earlier links dangling. The remaining fields, the address among
    // them, stay zero.
    void add(const char* name, unsigned flags) {
        names.emplace_back(name);
        ifaddrs entry{};
        entry.ifa_flags = flags;
        entries.push_back(entry);
    }
    // Links the entries anew on each call: with two, the first points to the second and the second
    // to null. The result is good until the next add() or the end of this object.
    const ifaddrs* list() {
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].ifa_name = names[i].data();
            entries[i].ifa_next = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
        }
        return entries.empty() ? nullptr : entries.data();
    }
};

// Up and running must both be set on the same interface, and loopback must not be; one such
// interface is enough, wherever it stands in the list.
TEST(Reachability, OnlyANonLoopbackInterfaceThatIsUpAndRunningCountsAsReachable) {
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, unsigned>> interfaces;
        unsigned flags;
    };
    const std::vector<Row> rows = {
        {"no interfaces", {}, 0},
        {"loopback only", {{"lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK}}, 0},
        {"up without a carrier", {{"lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK}, {"eth0", IFF_UP}}, 0},
        {"running but down", {{"eth0", IFF_RUNNING}}, 0},
        {"up and running",
         {{"lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK}, {"wlan0", IFF_UP | IFF_RUNNING}},
         kReachabilityReachable},
        {"one of several",
         {{"eth0", IFF_UP}, {"wlan0", IFF_UP | IFF_RUNNING | IFF_BROADCAST}, {"eth1", 0}},
         kReachabilityReachable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Interfaces interfaces;
        for (const auto& [name, flags] : row.interfaces) interfaces.add(name, flags);
        const unsigned flags = reachabilityFlagsFromInterfaces(interfaces.list());
        EXPECT_EQ(flags, row.flags);
        EXPECT_EQ(statusFromFlags(true, flags), row.flags ? ReachableViaWiFiNetwork : NotReachable)
            << "never a carrier network";
    }

    // This machine's own interfaces read without trouble and give one of the two answers.
    unsigned flags = 0xdead;
    // The answer depends on the machine, so either is accepted, but the starting 0xdead would fail
    // if nothing were written.
    ASSERT_TRUE(readInterfaceReachabilityFlags(flags));
    EXPECT_TRUE(flags == 0 || flags == kReachabilityReachable) << flags;
}

}  // namespace
}  // namespace reachability_test
