/*
 * Sets up a pool ball with a random orientation and turns colour indexes into colours through two
 * fixed name lists. An index picks a name, and the name is looked up as a markup colour. The
 * control creates the balls and recolours them through setColor.
 */
#include "games/pool/TBilliardBall.h"

#include "base/TStringList.h"
#include "games/pool/PoolMath.h"
#include "games/pool/TBilliardBallRenderer.h"
#include "richtext/MarkupColors.h"
#include "scriptlib/RandomGenerators.h"

namespace {

// The list is never freed; each caller keeps the reference in a static, so it is built once.
const TStringList& colourList(const char* names) {
    auto* list = new TStringList();
    list->loadTokens(TString(names));
    return *list;
}

}  // namespace

const TStringList& TBilliardBall::standardColours() {
    // Never destroyed: balls of other statics may still look names up at exit.
    static const TStringList& list = colourList(
        "white,white,red,,orange,,,yellow,,,,,,,green,,,,,,,,,,,blue,,,,,purple,,,,,,red,black,brown,pink");
    return list;
}

const TStringList& TBilliardBall::alternateColours() {
    static const TStringList& list = colourList(
        "white,white,purple,green,black,orange,purple,green,black,orange,purple,green,black,orange,purple,"
        "green,black,orange,purple,green,black,orange,purple,green,black,orange,purple,green,black,orange,"
        "purple,green,black,orange,purple,green,black,orange,purple,green");
    return list;
}

TBilliardBall::TBilliardBall(int32_t index, float xValue, float yValue)
    : ballIndex(index), x(xValue), y(yValue) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    // Gives the ball colour index 0, white, until a script sets another.
    setColor(0, false);
    const float aboutX = static_cast<float>(randomDouble(0.0, pool::kTwoPi));
    const float aboutZ = static_cast<float>(randomDouble(0.0, pool::kTwoPi));
    const MatrixF turnX = axisAngleToMatrix({{1.0f, 0.0f, 0.0f}, aboutX});
    const MatrixF turnZ = axisAngleToMatrix({{0.0f, 0.0f, 1.0f}, aboutZ});
    // Two random turns about different axes, so that new balls do not all show the same side.
    orientation = pool::multiplyMatrices(turnZ, turnX);
}

TBilliardBall::~TBilliardBall() {
    releaseBallTexture(*this);
}

void TBilliardBall::setColor(int32_t index, bool alternate) {
    colourIndex = index;
    const TStringList& list = alternate ? alternateColours() : standardColours();
    const TString name = list.get(index);
    // A gap in the list, such as standard index 3, keeps the previous colour although colourIndex
    // has already changed. An unknown name does the same.
    if (name.isEmpty()) return;
    ColorI found;
    if (richtext::lookupColorName(name, found)) colour = found;
}

TString TBilliardBall::colourName() const {
    // Uses the standard list even for a ball coloured from the alternate one.
    return standardColours().get(colourIndex);
}
