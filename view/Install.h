// Switches the local players' views on: installs the seams view/ provides and registers the board
// packets, which repaint what they change. Idempotent.
#pragma once

void installView();
