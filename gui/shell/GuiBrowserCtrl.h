// GuiBrowserCtrl: the place of an embedded web page. This platform shows none: the control draws,
// sizes and takes input like a plain control, and its "url" is accepted from scripts and read
// back as "", so scripts that set one run unchanged. Game thread only.
#pragma once

#include "gui/GuiControl.h"

class TProperties;

class GuiBrowserCtrl : public GuiControl {
public:
    explicit GuiBrowserCtrl(const TString& name = TString());
    ~GuiBrowserCtrl() override;

    // The script table ("GuiBrowserCtrl" on "GuiControl" with "url"); made on first use, never
    // destroyed.
    static TProperties* table();
};

// The creator of the type name "GuiBrowserCtrl".
TKelnoVar* createGuiBrowserCtrl(const TString& name);
// Registers the script class "GuiBrowserCtrl" with its creator.
void registerGuiBrowserCtrl();
