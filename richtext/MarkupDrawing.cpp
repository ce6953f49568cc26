#include "richtext/THTMLLayout.h"

void THTMLLayout::render(Point2I) {}

int THTMLLayout::getTextPosAt(Point2I) {
    if (dirty) reflow();
    return 0;
}

THTMLItem* THTMLLayout::findItemAt(Point2I) {
    if (dirty) reflow();
    return nullptr;
}

THTMLBox* THTMLLayout::findBoxAt(Point2I) {
    if (dirty) reflow();
    return nullptr;
}
