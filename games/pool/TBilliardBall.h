// TBilliardBall: one pool ball: its place and motion for the table physics
// (TBilliardCalculation) and its look for the pool control and the ball renderer: stripes,
// number, colour and a random orientation of the sphere.
//
// A script object (class "TBilliardBall", no creator: scripts cannot make balls by type name,
// they reach the ones a control hands out). Made and owned by a TBilliardCalculation or a
// GuiBilliardCtrl, which delete it. The texture is painted by the renderer on the first 3D draw;
// the ball releases it when it goes (TBilliardBallRenderer.h says when GL is called). Game thread
// only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "scriptlib/Geometry.h"

class TProperties;
class TStringList;

class TBilliardBall : public TKelnoVar {
public:
    // Colour names per list entry; entries beyond it read the empty name.
    static constexpr int kColourCount = 40;

    // Unnamed, white (entry 0 of the standard list), at rest, the orientation a random turn
    // about x followed by one about z.
    TBilliardBall(int32_t index, float x, float y);
    // Releases the texture.
    ~TBilliardBall() override;

    // Stores the colour index and takes that entry's colour from the alternate list (the
    // "halloween" look's) or the standard one. An empty or unknown name, or an index outside
    // the list, keeps the colour.
    void setColor(int32_t index, bool alternate);
    // The name of the standard list at the colour index ("" when none).
    TString colourName() const;

    // The two colour lists, made once (installGamesPool); index 0 first.
    static const TStringList& standardColours();
    static const TStringList& alternateColours();

    static TProperties* table();

    int32_t ballIndex = 0;
    float x = 0.0f;
    float y = 0.0f;
    float speed = 0.0f;
    float angle = 0.0f;
    float topSpin = 0.0f;
    float sideSpin = 0.0f;
    float nextX = 0.0f;
    float nextY = 0.0f;
    bool striped = false;
    int32_t colourIndex = 0;
    int32_t number = 0;
    float zAngle = 0.0f;
    // The GL name of the painted texture, 0 for none, and the absolute time it was made at (a
    // graphics reset after it, graphicsResetTime, means the name no longer exists).
    uint32_t texture = 0;
    double textureTime = 0.0;
    MatrixF orientation;
    ColorI colour{255, 255, 255, 255};
};
