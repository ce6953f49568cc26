/*
 * These two defaults sit outside hooks.h because they need the full TStringList and TWindow types,
 * which that header only forward-declares.
 */
#include "graphics/hooks.h"

#include "base/TStringList.h"
#include "graphics/TWindow.h"

void GraphicsClient::wordWrapText(TStringList& lines, const TString& text, const TString&, const TString&,
                                  const TString&, int, bool, int) {
    lines.add(text);
}

Point2I GraphicsClient::screenSize() {
    TWindow* window = mainWindow();
    return window ? Point2I{window->getWidth(), window->getHeight()} : Point2I{};
}
