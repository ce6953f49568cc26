// The recording world's fakes for the player packets topic.
#include "net/tests/RecordingWorld.h"

namespace net_test {

void fillPlayerFakes(RecordingWorld&) {}

void resetPlayerFakes() {}

}  // namespace net_test
