// TColorTransform: tints, fades and recolours what is drawn. Every channel c (0 to 1) becomes
// clamp(c·multiplier + offset, 0, 1), each channel with its own pair.
//
// As with TTransform2D, the identity flag is set only by the constructor and setIdentity and
// cleared by every other write; apply and applyDouble do nothing while it is set.
#pragma once

#include "base/ColorF.h"
#include "base/TString.h"
#include "scriptlib/Geometry.h"

class TColorTransform {
public:
    float redMultiplier = 1.0f;
    float redOffset = 0.0f;
    float greenMultiplier = 1.0f;
    float greenOffset = 0.0f;
    float blueMultiplier = 1.0f;
    float blueOffset = 0.0f;
    float alphaMultiplier = 1.0f;
    float alphaOffset = 0.0f;
    bool identity = true;

    TColorTransform() = default;

    void setIdentity() { *this = TColorTransform(); }
    // Modes: 0 replaces every drawn colour by the colour when its alpha lies strictly between 0
    // and 1, else multiplies as mode 1; 1 multiplies (tint and fade); 2 multiplies by the negated
    // colour; 3 takes the colour's red, green and blue (an exact 0 as 0.001) and scales the drawn
    // alpha by its alpha. Any other mode only clears the flag.
    void setColorEffect(const ColorF& colour, int mode);
    // Multipliers from the bytes over 255, offsets 0.
    void setFromColorI(const ColorI& colour);
    // Eight doubles: the multipliers red, green, blue, alpha, then the offsets in the same order;
    // null changes nothing.
    void setFromDoubles(const double* values);
    // this = this ∘ other (other applies first); multipliers and offsets clamped to -1..1.
    void multiply(const TColorTransform& other);

    void apply(float& r, float& g, float& b, float& a) const;
    void applyDouble(double& r, double& g, double& b, double& a) const;
};

// Multipliers from a text of byte values ("r,g,b[,a]", each over 255, clamped to 0..1; alpha 1
// when absent); the offsets stay.
void parseColorTransform(const TString& text, TColorTransform& out);
// The multipliers times 255 as integers; alpha only when below 1.
TString formatColorTransform(const TColorTransform& transform);
