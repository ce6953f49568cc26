// The recording world's fakes for the outgoing requests and datagrams topic.
#include "net/tests/RecordingWorld.h"

namespace net_test {

void fillRequestFakes(RecordingWorld&) {}

void resetRequestFakes() {}

}  // namespace net_test
