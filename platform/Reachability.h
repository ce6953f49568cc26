// How the machine reaches the network, asked once at launch: on a network the game starts
// online at once, otherwise the user chooses between online and offline play.
#pragma once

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
