// How the machine reaches the network, asked once at launch: on a network the game starts
// online at once, otherwise the user chooses between online and offline play.
//
// The flag word keeps the handheld's reachability bits, so the rules that turn flags into a
// status stay as they were; on the desktop the flags come from the network interfaces
// (getifaddrs): a non-loopback interface that is up and running counts as reachable (2), none as
// 0. The desktop has no carrier network, so the flags it reads never give 1. UI thread, at launch.
#pragma once

struct ifaddrs;

enum NetworkStatus : int {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaWiFiNetwork = 2,
};

// The flag bits of a reachability answer.
enum ReachabilityFlags : unsigned {
    kReachabilityTransientConnection = 1,
    kReachabilityReachable = 2,
    kReachabilityConnectionRequired = 4,
    kReachabilityIsDirect = 0x20000,
    kReachabilityIsWWAN = 0x40000,
};

// Reachable, and either no connection must be set up first or it is a mobile network.
bool isReachableWithoutRequiringConnection(unsigned flags);
// The status the flags give (readable = false: NotReachable).
NetworkStatus statusFromFlags(bool readable, unsigned flags);
// The status of the default route now.
NetworkStatus internetConnectionStatus();

// Reads the current flags; false when they cannot be read (counted as not reachable).
using ReachabilityFlagsReader = bool (*)(unsigned& flags);
// The one reader every question goes through (the interfaces' reader unless a test set another);
// null puts the interfaces' reader back.
void setReachabilityFlagsReader(ReachabilityFlagsReader reader);
// The interfaces' reader: getifaddrs, then reachabilityFlagsFromInterfaces.
bool readInterfaceReachabilityFlags(unsigned& flags);
// Reachable (2) when the list holds a non-loopback interface that is up and running, else 0.
unsigned reachabilityFlagsFromInterfaces(const ifaddrs* interfaces);

// Whether the default route is reachable without first setting up a connection; stores the flags
// read through `flags` when it is given and they could be read.
bool isNetworkAvailableFlags(unsigned* flags);

// The launch check: ignores broken-pipe signals (a write to a closed socket then fails instead of
// ending the process), reads the status, prints "Network not reachable.", "Network reachable via
// Carrier." or "Network reachable via WiFi." on standard output, and sets the shell mode to the
// online/offline chooser unless the status is WiFi. Returns the status, which is also kept as
// launchNetworkStatus().
NetworkStatus checkNetworkReachability();
// The status the launch check read (NotReachable before it ran).
NetworkStatus launchNetworkStatus();
