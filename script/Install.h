// Switches the script object model on: fills the script table of base/hooks.h (the file, log
// and translation events raised on the current universe) and registers the object model's own
// class tables, object creators, script functions and global variables. Called by the start-up
// list after installBase(); calling it again only fills the table again. Game thread only.
#pragma once

void installScript();
