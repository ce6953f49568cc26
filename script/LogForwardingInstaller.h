// Connects the foundation's log-record queue (base/LogForwarding.h) to the current script
// universe: forwardLogMessages delivers each record as "onLogMessage" ("sfffs": text, red,
// green, blue, category) once the universe catches that event. The client calls this once at
// start-up. Game thread only.
#pragma once

void installLogForwarding();
