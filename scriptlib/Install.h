// Switches the built-in library on: installs BuiltInLibrary of base/hooks.h (random numbers and
// regions), makes the global random generator and registers the library's class tables, object
// creators and script functions. Called by the start-up list after installVm(); calling it
// again only fills the table again. Game thread only.
#pragma once

void installScriptLib();
