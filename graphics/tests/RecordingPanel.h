// A drawing panel that only records what it is asked, for the tests of the forwarding layer.
#pragma once

#include <utility>
#include <vector>

#include "graphics/TPanelInterface.h"

// One flat record serves every operation, so the meaning of values depends on operation. Tests
// read it by index, in the order in which the override lists its arguments.
struct PanelCall {
    TString operation;
    TString name;
    std::vector<double> values;   // the numeric arguments in order
    std::vector<float> vertices;  // drawPolygon's vertex pairs
    // Set by drawPolygon alone; the coordinates themselves are not kept.
    bool hasTextureCoordinates = false;
    TString text;  // drawText's characters
};

// A call with its operation, name and numbers; every other field as declared.
inline PanelCall panelCall(const char* operation, const TString& name, std::vector<double> values) {
    PanelCall call;
    call.operation = operation;
    call.name = name;
    call.values = std::move(values);
    return call;
}

// The calls of one operation, in order.
inline std::vector<PanelCall> callsNamed(const std::vector<PanelCall>& calls, const char* operation) {
    // The matches are copies, so drawing more afterwards does not change a list already fetched.
    std::vector<PanelCall> found;
    for (const PanelCall& call : calls) {
        if (call.operation == operation) found.push_back(call);
    }
    return found;
}

// Each drawing override appends one PanelCall and rasterises nothing, so calls is the exact
// sequence of requests. Arguments without a parameter name, such as source panels and texture
// coordinates, are dropped and cannot be checked.
class RecordingPanel : public TPanelInterface {
public:
    RecordingPanel() : TPanelInterface("PANEL") {}

    void drawImage(const TString& imageName, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        // The integer source rectangle is widened to double to share the vector: indices 0 to 3
        // are the destination, 4 to 7 the source.
        calls.push_back(
            panelCall("drawImage", imageName, {x, y, w, h, double(sx), double(sy), double(sw), double(sh)}));
    }
    void drawLine(double x1, double y1, double x2, double y2, double w) override {
        calls.push_back(panelCall("drawLine", "", {x1, y1, x2, y2, w}));
    }
    void drawRectangle(double x, double y, double w, double h, bool replace) override {
        calls.push_back(panelCall("drawRectangle", "", {x, y, w, h, double(replace)}));
    }
    void drawPolygon(int mode, const float* vertices, int count, const TString& imageName,
                     const float* textureCoordinates) override {
        PanelCall call = panelCall("drawPolygon", imageName, {double(mode), double(count)});
        // Copied at once, because the caller's array may be gone when the test looks. Five
        // vertices give 10 floats; a null pointer leaves the list empty while count is still
        // recorded.
        if (vertices) call.vertices.assign(vertices, vertices + 2 * count);
        call.hasTextureCoordinates = textureCoordinates != nullptr;
        calls.push_back(call);
    }
    void drawPanel(TPanelInterface*, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        calls.push_back(
            panelCall("drawPanel", "", {x, y, w, h, double(sx), double(sy), double(sw), double(sh)}));
    }
    void drawTexturedPolygon(TPanelInterface*, const float*, int count, const double*, const double*,
                             uint8_t) override {
        calls.push_back(panelCall("drawTexturedPolygon", "", {double(count)}));
    }
    void drawText(const TString& fontName, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override {
        // Fifteen numbers: size, x, y and effect mode at 0 to 3, the colour at 4 to 7, the shadow
        // flag and offsets at 8 to 10, the shadow colour at 11 to 14. The style is not recorded.
        PanelCall call =
            panelCall("drawText", fontName,
                      {double(size), double(x), double(y), double(effectMode), colour.r, colour.g, colour.b,
                       colour.a, double(shadow), double(shadowX), double(shadowY), shadowColour.r,
                       shadowColour.g, shadowColour.b, shadowColour.a});
        // count sets the length, so the characters need no terminator.
        call.text = TString(reinterpret_cast<const char*>(characters), count);
        calls.push_back(call);
    }
    // vertices holds the vertex pairs, 4 floats per vertex; name is "texture" when one was given.
    void drawPanelGeometry(int mode, const float* vertexPairs, int count, TPanelInterface* texture) override {
        PanelCall call =
            panelCall("drawPanelGeometry", texture ? "texture" : "", {double(mode), double(count)});
        if (vertexPairs) call.vertices.assign(vertexPairs, vertexPairs + 4 * count);
        calls.push_back(call);
    }
    // values: the blend mode and the count; vertices the positions, 2 floats per vertex.
    void drawTriangleBatch(const TString& imageName, int blendMode, const float* positions, const float*,
                           const float*, int count) override {
        PanelCall call = panelCall("drawTriangleBatch", imageName, {double(blendMode), double(count)});
        if (positions) call.vertices.assign(positions, positions + 2 * count);
        calls.push_back(call);
    }
    bool prepareAsTexture() override { return true; }
    // The new panel has its own empty list. Drawing on it does not show up here, and this panel
    // keeps no pointer to it.
    TPanelInterface* createPanel(int, int, int, int) override { return new RecordingPanel; }
    void setClipRect(double x, double y, double w, double h) override {
        // Stored as given, without cutting it to the old clip or to a panel size, so getClipRect
        // returns exactly the last rectangle set.
        clip = RectD{x, y, w, h};
        calls.push_back(panelCall("setClipRect", "", {x, y, w, h}));
    }
    RectD getClipRect() const override { return clip; }

    std::vector<PanelCall> callsOf(const char* operation) const { return callsNamed(calls, operation); }

    // Grows until the test clears it.
    std::vector<PanelCall> calls;
    RectD clip{0, 0, 480, 320};
};

// Makes a panel current for the length of a scope and clears both stacks around it.
class CurrentPanel {
public:
    // Scopes must end in reverse order for the right panel to come back. An inner scope also
    // empties the stacks of the outer one, so transforms pushed before it are gone afterwards.
    explicit CurrentPanel(TPanelInterface* panel);
    ~CurrentPanel();

private:
    TPanelInterface* saved_;
};
