// The client's answers to the drawing code (the GraphicsClient seam of graphics/hooks.h): the
// default font from the options, the text measure's word wrap, the main window's quit and the
// game screen's size. installClient() installs one; a bench that fixes one answer derives from it.
#pragma once

#include "graphics/hooks.h"

class ClientGraphics : public GraphicsClient {
public:
    TString defaultFontName() override;
    void wordWrapText(TStringList& lines, const TString& text, const TString& fontName, const TString& style,
                      const TString& breakCharacters, int width, bool inPixels, int fontSize) override;
    void requestQuit() override;
    Point2I screenSize() override;
};
