// What rich text (the markup engine and the controls that show and edit marked-up text) adds to
// the engine at start-up: its script classes and creators, and its entries in the seams of
// the layers below. Idempotent; game thread.
#pragma once

void installRichText();
