// The 3D script functions: vectors, boxes, rotations and matrices kept by scripts as texts of
// numbers joined by commas. Arithmetic is single precision; the texts are read and written by
// the geometry records' text forms. Registered in the global table by installScriptLib().

#include <algorithm>
#include <cmath>

#include "script/ScriptConversions.h"
#include "script/TScriptProperty.h"
#include "scriptlib/Geometry.h"
#include "scriptlib/GlobalFunctionArgs.h"
#include "scriptlib/LibraryFunctions.h"
#include "scriptlib/MathFunctions.h"

namespace {

using Args = std::span<const TNativeValue>;
using global_args::number;
using global_args::text;

constexpr double pi = 3.141592653589793;

// Text that cannot be read is not reported to the script: the calling function goes on with
// whatever the parse left in the point. The box and rotation readers below work the same way.
Point3F pointArg(Args args, size_t index) {
    Point3F point;
    parsePoint3F(text(args, index), point);
    return point;
}

Box3F boxArg(Args args, size_t index) {
    Box3F box;
    parseBox3F(text(args, index), box);
    return box;
}

AxisAngleF rotationArg(Args args, size_t index) {
    AxisAngleF rotation;
    parseAxisAngleF(text(args, index), rotation);
    return rotation;
}

// A text with fewer than seven numbers leaves the identity.
MatrixF matrixArg(Args args, size_t index) {
    MatrixF matrix;
    parseMatrixF(text(args, index), matrix);
    return matrix;
}

TNativeValue pointResult(const Point3F& point) {
    return TNativeValue::ofText(formatPoint3F(point));
}

// Scripts hold rotations as axis and angle, while the functions below combine them as quaternions.
// This is the common way back to the script's form.
TNativeValue rotationResult(const QuaternionF& q) {
    return TNativeValue::ofText(formatAxisAngleF(axisAngleFromQuaternion(q)));
}

// Works in single precision, so a component of 1e20 squares past the largest float (about 3.4e38)
// and the sum becomes infinite.
float squaredLength(const Point3F& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// The root of a sum of squares; 0 for a negative sum.
double rootOf(float sum) {
    // NaN is not below zero, so it passes through the root and comes out as NaN. The root is taken
    // as a float and only then widened.
    return sum < 0.0f ? 0.0 : static_cast<double>(std::sqrt(sum));
}

TNativeValue vectoraddFunction(Args args) {
    const Point3F a = pointArg(args, 0);
    const Point3F b = pointArg(args, 1);
    return pointResult({a.x + b.x, a.y + b.y, a.z + b.z});
}

TNativeValue vectorsubFunction(Args args) {
    const Point3F a = pointArg(args, 0);
    const Point3F b = pointArg(args, 1);
    return pointResult({a.x - b.x, a.y - b.y, a.z - b.z});
}

TNativeValue vectorscaleFunction(Args args) {
    const Point3F v = pointArg(args, 0);
    // The factor is narrowed to a float first, so the products are single precision like the
    // components.
    const float s = scriptNumberToFloat(number(args, 1));
    return pointResult({v.x * s, v.y * s, v.z * s});
}

// The zero vector (and one whose length is no number) stays as it is.
TNativeValue vectornormalizeFunction(Args args) {
    Point3F v = pointArg(args, 0);
    const float sum = squaredLength(v);
    // NaN fails the first test and a zero length the second, which keeps normalizePoint3F from
    // dividing by zero. Very short vectors are left alone too: components of 1e-30 square to 0 in
    // a float.
    if (sum >= 0.0f && std::sqrt(sum) != 0.0f) MathFunctionTable.normalizePoint3F(v);
    return pointResult(v);
}

TNativeValue vectordotFunction(Args args) {
    const Point3F a = pointArg(args, 0);
    const Point3F b = pointArg(args, 1);
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    return TNativeValue::ofNumber(dot);
}

TNativeValue vectorcrossFunction(Args args) {
    const Point3F a = pointArg(args, 0);
    const Point3F b = pointArg(args, 1);
    // The order of the arguments matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them
    // gives (0,0,-1).
    return pointResult({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
}

TNativeValue vectordistFunction(Args args) {
    const Point3F a = pointArg(args, 0);
    const Point3F b = pointArg(args, 1);
    // For (1,2,3) and (4,6,3) the differences are 3, 4 and 0, the sum is 25 and the result 5.
    return TNativeValue::ofNumber(rootOf(squaredLength({b.x - a.x, b.y - a.y, b.z - a.z})));
}

TNativeValue vectorlenFunction(Args args) {
    return TNativeValue::ofNumber(rootOf(squaredLength(pointArg(args, 0))));
}

// The three columns of the rotation's matrix, each number in the engine's plain number form.
TNativeValue vectororthobasisFunction(Args args) {
    // The argument is read as a quaternion here, not as the axis and angle that rotationArg reads
    // for the other rotation functions.
    QuaternionF q;
    parseQuaternionF(text(args, 0), q);
    const MatrixF m = axisAngleToMatrix(axisAngleFromQuaternion(q));
    TString result;
    // The column is the outer loop, so the text holds m(0,0), m(1,0), m(2,0), then m(0,1) and so
    // on. The test inside puts a comma before each number but the first.
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            if (column > 0 || row > 0) result += ',';
            result += static_cast<double>(m(row, column));
        }
    }
    return TNativeValue::ofText(result);
}

TNativeValue rotationaddFunction(Args args) {
    const QuaternionF a = quaternionFromAxisAngle(rotationArg(args, 0));
    const QuaternionF b = quaternionFromAxisAngle(rotationArg(args, 1));
    // Quaternion products depend on their order, so exchanging the two arguments generally gives a
    // different rotation.
    return rotationResult(quaternionMultiply(a, b));
}

TNativeValue rotationsubFunction(Args args) {
    AxisAngleF second = rotationArg(args, 1);
    // Turning by the opposite angle about the same axis is the inverse rotation, so multiplying by
    // it takes the second rotation away again.
    second.angle = -second.angle;
    const QuaternionF a = quaternionFromAxisAngle(rotationArg(args, 0));
    return rotationResult(quaternionMultiply(a, quaternionFromAxisAngle(second)));
}

TNativeValue rotationaddeulerFunction(Args args) {
    const QuaternionF a = quaternionFromAxisAngle(rotationArg(args, 0));
    // The second argument is three Euler angles in the text form of a point, not a rotation text.
    return rotationResult(quaternionMultiply(a, quaternionFromEuler(pointArg(args, 1))));
}

TNativeValue rotationtoeulerFunction(Args args) {
    return pointResult(quaternionToEuler(quaternionFromAxisAngle(rotationArg(args, 0))));
}

TNativeValue rotationfromeulerFunction(Args args) {
    return rotationResult(quaternionFromEuler(pointArg(args, 0)));
}

// The matrix is stored row by row, four numbers to a row, so elements 3, 7 and 11 are the last
// column. matrixmulpointFunction reads the translation from the same places.
void setTranslation(MatrixF& m, const Point3F& position) {
    m.m[3] = position.x;
    m.m[7] = position.y;
    m.m[11] = position.z;
}

TNativeValue matrixcreateFunction(Args args) {
    // The position is the first argument and the rotation the second. The matrix has to be built
    // from the rotation first, because setTranslation only fills in three cells of an existing
    // matrix.
    MatrixF m = axisAngleToMatrix(rotationArg(args, 1));
    setTranslation(m, pointArg(args, 0));
    return TNativeValue::ofText(formatMatrixF(m));
}

TNativeValue matrixcreatefromeulerFunction(Args args) {
    MatrixF m = axisAngleToMatrix(axisAngleFromQuaternion(quaternionFromEuler(pointArg(args, 0))));
    // Writes the translation cells outright, so the result does not depend on what
    // axisAngleToMatrix leaves in them.
    setTranslation(m, Point3F());
    return TNativeValue::ofText(formatMatrixF(m));
}

TNativeValue matrixmultiplyFunction(Args args) {
    const MatrixF a = matrixArg(args, 0);
    const MatrixF b = matrixArg(args, 1);
    // A separate matrix receives the product, so neither factor is overwritten while it is still
    // being read.
    MatrixF product;
    MathFunctionTable.matrixMultiply(a, b, product);
    return TNativeValue::ofText(formatMatrixF(product));
}

// Uses only the 3 by 3 rotation part and passes over elements 3, 7 and 11. That is all a direction
// needs; a position needs the translation added afterwards.
Point3F rotate(const MatrixF& m, const Point3F& v) {
    return {m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z,
            m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z};
}

TNativeValue matrixmulvectorFunction(Args args) {
    return pointResult(rotate(matrixArg(args, 0), pointArg(args, 1)));
}

TNativeValue matrixmulpointFunction(Args args) {
    const MatrixF m = matrixArg(args, 0);
    // Rotation comes first and translation second. With no rotation and a translation of (10,0,0),
    // the point (1,2,3) becomes (11,2,3), while matrixmulvector would return (1,2,3).
    const Point3F r = rotate(m, pointArg(args, 1));
    return pointResult({r.x + m.m[3], r.y + m.m[7], r.z + m.m[11]});
}

TNativeValue getBoxCenterFunction(Args args) {
    const Box3F box = boxArg(args, 0);
    return pointResult(
        {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f});
}

TNativeValue boxscaleFunction(Args args) {
    Box3F box = boxArg(args, 0);
    const Point3F s = pointArg(args, 1);
    // Both corners are scaled about the origin, not about the middle of the box. An extent of 1 to
    // 3 scaled by 2 becomes 2 to 6, so its centre moves from 2 to 4.
    box.min = {box.min.x * s.x, box.min.y * s.y, box.min.z * s.z};
    box.max = {box.max.x * s.x, box.max.y * s.y, box.max.z * s.z};
    return TNativeValue::ofText(formatBox3F(box));
}

TNativeValue degtoradFunction(Args args) {
    // Unlike the vector functions, this and radtodeg compute in double precision, as they take and
    // return plain numbers and not texts. 90 degrees gives about 1.5708.
    return TNativeValue::ofNumber((pi * number(args, 0)) / 180.0);
}

TNativeValue radtodegFunction(Args args) {
    return TNativeValue::ofNumber((180.0 * number(args, 0)) / pi);
}

// The lower bound belongs to the box, the upper one does not; NaN is outside.
TNativeValue boxcontainsvectorFunction(Args args) {
    const Box3F box = boxArg(args, 0);
    const Point3F v = pointArg(args, 1);
    // Boxes that share a face therefore never both claim a point on it: with extents 0 to 1 and 1
    // to 2, the value 1 belongs to the second only. A box with no extent on some axis contains
    // nothing.
    const bool inside = box.min.x <= v.x && v.x < box.max.x && box.min.y <= v.y && v.y < box.max.y &&
                        box.min.z <= v.z && v.z < box.max.z;
    return TNativeValue::ofBool(inside);
}

TNativeValue boxcontainsFunction(Args args) {
    const Box3F a = boxArg(args, 0);
    const Box3F b = boxArg(args, 1);
    // Asks whether the first box holds the second, so the order of the arguments matters. All
    // bounds are inclusive here, and a box contains itself.
    const bool inside = a.min.x <= b.min.x && a.min.y <= b.min.y && a.min.z <= b.min.z &&
                        a.max.x >= b.max.x && a.max.y >= b.max.y && a.max.z >= b.max.z;
    return TNativeValue::ofBool(inside);
}

// Boxes that only touch overlap.
TNativeValue boxoverlapsFunction(Args args) {
    const Box3F a = boxArg(args, 0);
    const Box3F b = boxArg(args, 1);
    // A gap on a single axis is enough to keep two boxes apart. The comparisons are strict, so
    // extents 0 to 1 and 1 to 2 still overlap. A NaN bound makes its comparisons false and so
    // cannot separate the boxes.
    const bool apart = b.min.x > a.max.x || b.max.x < a.min.x || b.min.y > a.max.y || b.max.y < a.min.y ||
                       b.min.z > a.max.z || b.max.z < a.min.z;
    return TNativeValue::ofBool(!apart);
}

// The smallest box holding both (not their overlap, whatever the name says).
TNativeValue boxintersectFunction(Args args) {
    const Box3F a = boxArg(args, 0);
    const Box3F b = boxArg(args, 1);
    Box3F both;
    // Any gap between the boxes is included: extents 0 to 2 and 5 to 6 give 0 to 6.
    both.min = {std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)};
    both.max = {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)};
    return TNativeValue::ofText(formatBox3F(both));
}

}  // namespace

// The signature letters must match what each function does with its arguments and result: 's' goes
// with text() and ofText, 'd' with number() and ofNumber, 'b' with ofBool. Vectors, boxes,
// rotations and matrices all pass as 's', so the signature does not tell them apart; only the
// parser each function calls does.
void registerVectorFunctions() {
    new TScriptProperty("vectoradd", 's', "ss", vectoraddFunction);
    new TScriptProperty("vectorsub", 's', "ss", vectorsubFunction);
    new TScriptProperty("vectorscale", 's', "sd", vectorscaleFunction);
    new TScriptProperty("vectornormalize", 's', "s", vectornormalizeFunction);
    new TScriptProperty("vectordot", 'd', "ss", vectordotFunction);
    new TScriptProperty("vectorcross", 's', "ss", vectorcrossFunction);
    new TScriptProperty("vectordist", 'd', "ss", vectordistFunction);
    new TScriptProperty("vectorlen", 'd', "s", vectorlenFunction);
    new TScriptProperty("vectororthobasis", 's', "s", vectororthobasisFunction);
    new TScriptProperty("rotationadd", 's', "ss", rotationaddFunction);
    new TScriptProperty("rotationsub", 's', "ss", rotationsubFunction);
    new TScriptProperty("rotationaddeuler", 's', "ss", rotationaddeulerFunction);
    new TScriptProperty("rotationtoeuler", 's', "s", rotationtoeulerFunction);
    new TScriptProperty("rotationfromeuler", 's', "s", rotationfromeulerFunction);
    new TScriptProperty("matrixcreate", 's', "ss", matrixcreateFunction);
    new TScriptProperty("matrixcreatefromeuler", 's', "s", matrixcreatefromeulerFunction);
    new TScriptProperty("matrixmultiply", 's', "ss", matrixmultiplyFunction);
    new TScriptProperty("matrixmulvector", 's', "ss", matrixmulvectorFunction);
    new TScriptProperty("matrixmulpoint", 's', "ss", matrixmulpointFunction);
    new TScriptProperty("getBoxCenter", 's', "s", getBoxCenterFunction);
    new TScriptProperty("boxscale", 's', "ss", boxscaleFunction);
    new TScriptProperty("degtorad", 'd', "d", degtoradFunction);
    new TScriptProperty("radtodeg", 'd', "d", radtodegFunction);
    new TScriptProperty("boxcontainsvector", 'b', "ss", boxcontainsvectorFunction);
    new TScriptProperty("boxcontains", 'b', "ss", boxcontainsFunction);
    new TScriptProperty("boxoverlaps", 'b', "ss", boxoverlapsFunction);
    new TScriptProperty("boxintersect", 's', "ss", boxintersectFunction);
}
