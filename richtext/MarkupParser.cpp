#include "richtext/THTMLLayout.h"

void THTMLLayout::reflow() {
    if (!profile) return;
    clearResults();
    resetGeometry();
    dirty = false;
}
