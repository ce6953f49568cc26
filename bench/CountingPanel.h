// A drawing panel for benchmarks that counts the images it is asked to draw and keeps a sum of
// their positions, so that no call can be optimised away; everything else draws nothing. The
// texts counter is kept by callers that count their text draws themselves.
#pragma once

#include <cstdint>

#include "graphics/TPanelInterface.h"

class CountingPanel : public TPanelInterface {
public:
    CountingPanel() : TPanelInterface("BENCH") {}
    void drawImage(const TString&, double x, double y, double, double, int sx, int, int, int) override {
        ++images;
        sum += x + y + sx;
    }
    void drawLine(double, double, double, double, double) override {}
    void drawRectangle(double, double, double, double, bool) override {}
    void drawPolygon(int, const float*, int, const TString&, const float*) override {}
    void drawPanel(TPanelInterface*, double, double, double, double, int, int, int, int) override {}
    void drawTexturedPolygon(TPanelInterface*, const float*, int, const double*, const double*,
                             uint8_t) override {}
    void drawText(const TString&, int, const TString&, int, int, const uint8_t*, int, int, const ColorF&,
                  bool, int, int, const ColorF&) override {}
    TPanelInterface* createPanel(int, int, int, int) override { return nullptr; }
    void setClipRect(double, double, double, double) override {}
    RectD getClipRect() const override { return RectD{0, 0, 480, 320}; }

    int64_t images = 0;
    int64_t texts = 0;
    double sum = 0;
};
