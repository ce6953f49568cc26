/*
 * Turns a flag word from a replaceable reader into one of three network statuses. A status
 * question goes through isNetworkAvailableFlags, which calls the stored reader and applies the
 * reachability rule; statusFromFlags then picks the kind of network. The launch check stores its
 * result, so launchNetworkStatus answers later without reading the interfaces again.
 */
#include "platform/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "platform/ShellState.h"

namespace {

// Never null, because setReachabilityFlagsReader swaps null for the interfaces' reader;
// isNetworkAvailableFlags relies on that and calls it untested.
std::atomic<ReachabilityFlagsReader> flagsReader{readInterfaceReachabilityFlags};
std::atomic<int> launchStatus{NotReachable};

}  // namespace

// For example 2 passes, 6 (reachable, connection required) fails, and 0x40006 passes because the
// mobile bit lifts the requirement.
bool isReachableWithoutRequiringConnection(unsigned flags) {
    return (flags & kReachabilityReachable) != 0 &&
           ((flags & kReachabilityConnectionRequired) == 0 || (flags & kReachabilityIsWWAN) != 0);
}

NetworkStatus statusFromFlags(bool readable, unsigned flags) {
    if (!readable || !isReachableWithoutRequiringConnection(flags)) return NotReachable;
    // A direct (ad-hoc) link reaches no internet.
    if (flags & kReachabilityIsDirect) return NotReachable;
    // Tested after the direct link, so 3 gives the carrier status but 0x20003 has already returned
    // NotReachable.
    if (flags & kReachabilityTransientConnection) return ReachableViaCarrierDataNetwork;
    return ReachableViaWiFiNetwork;
}

void setReachabilityFlagsReader(ReachabilityFlagsReader reader) {
    flagsReader.store(reader ? reader : readInterfaceReachabilityFlags);
}

unsigned reachabilityFlagsFromInterfaces(const ifaddrs* interfaces) {
    constexpr unsigned kUpAndRunning = IFF_UP | IFF_RUNNING;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        // Compared with the whole mask, since a plain non-zero test would also accept an interface
        // that is up but not running.
        if ((entry->ifa_flags & kUpAndRunning) == kUpAndRunning) return kReachabilityReachable;
    }
    return 0;
}

bool readInterfaceReachabilityFlags(unsigned& flags) {
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return false;
    flags = reachabilityFlagsFromInterfaces(interfaces);
    ::freeifaddrs(interfaces);
    return true;
}

bool isNetworkAvailableFlags(unsigned* flags) {
    unsigned read = 0;
    if (!flagsReader.load()(read)) return false;
    // Stored before the verdict, so a caller gets 6 back even though the answer is then false.
    if (flags) *flags = read;
    return isReachableWithoutRequiringConnection(read);
}

NetworkStatus internetConnectionStatus() {
    unsigned flags = 0;
    if (!isNetworkAvailableFlags(&flags)) return NotReachable;
    return statusFromFlags(true, flags);
}

NetworkStatus checkNetworkReachability() {
    std::signal(SIGPIPE, SIG_IGN);
    const NetworkStatus status = internetConnectionStatus();
    launchStatus.store(status);
    switch (status) {
        case NotReachable:
            std::puts("Network not reachable.");
            break;
        case ReachableViaCarrierDataNetwork:
            std::puts("Network reachable via Carrier.");
            break;
        case ReachableViaWiFiNetwork:
            std::puts("Network reachable via WiFi.");
            break;
    }
    std::fflush(stdout);
    if (status != ReachableViaWiFiNetwork) shell::setUIMode(ShellUIMode::OnlineChooser);
    return status;
}

NetworkStatus launchNetworkStatus() {
    return static_cast<NetworkStatus>(launchStatus.load());
}
