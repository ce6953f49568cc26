#include "platform/Reachability.h"

bool isReachableWithoutRequiringConnection(unsigned) {
    return false;
}

NetworkStatus statusFromFlags(bool, unsigned) {
    return NotReachable;
}

NetworkStatus internetConnectionStatus() {
    return NotReachable;
}
