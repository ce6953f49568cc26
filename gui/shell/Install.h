// What the GUI shell (windows, lists, menus, tabs, trees) adds to the engine at start-up: its
// script classes and creators, and its entries in the seams of the layers below.
// Idempotent; game thread.
#pragma once

void installGuiShell();
