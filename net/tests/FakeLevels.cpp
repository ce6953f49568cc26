// The recording world's fakes for the level and board packets and the level warp topic.
#include "net/tests/RecordingWorld.h"

namespace net_test {

void fillLevelFakes(RecordingWorld&) {}

void resetLevelFakes() {}

}  // namespace net_test
