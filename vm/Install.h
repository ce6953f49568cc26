// Switches the script machine on: fills the machine table of script/hooks.h (compiled scripts,
// machines, per-object script states, arrays and the engine set-up, the offline script cache)
// and makes the machine's own class tables and event-name tables. Called by the start-up list
// after installScript(); calling it again only fills the table again. Game thread only.
#pragma once

void installVm();
