/*
 * Reads geometry and colour values from text, writes them back as comma-separated text, and
 * converts between quaternions, axis-angle pairs, Euler angles and matrices. A parse function
 * splits its text through TextValues, checks that enough values are there and otherwise stores a
 * default; parseMatrixF returns false instead. The format functions write the values in the order
 * the readers expect. Rotation angles are degrees in text but radians in the structures, and
 * matrix text passes through axis-angle and quaternion form in both directions. Turning points is
 * built on the quaternion product and inverse.
 */
#include "scriptlib/Geometry.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/TStringList.h"
#include "scriptlib/MathFunctions.h"
#include "scriptlib/hooks.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The values of a geometry text: the text split at blanks and commas exactly as
// TStringList::tokenize(text, " ,") splits it, each value read as TString::toDouble or
// TString::toInt reads it; a value asked for but missing is the empty text.
//
// Nearly every such text holds nothing but digits, signs, points, exponents, blanks and commas.
// Those are split in place and their values read without making strings; any other text (quotes,
// words, line breaks, other blanks) goes through the string list itself.
class TextValues {
public:
    explicit TextValues(const TString& text) : text_(text) {
        // An empty text also counts as plain and gives a count of 0, so it never needs the string
        // list.
        if (isPlainNumberText(text)) {
            splitPlain();
        } else {
            list_.emplace();
            list_->tokenize(text, " ,");
            count_ = list_->count();
        }
    }

    int count() const { return count_; }

    double toDouble(int index) const {
        if (list_) return list_->at(index).toDouble();
        if (index >= count_ || index >= kMaxKept) return 0.0;
        const char* start = text_.text() + starts_[index];
        const char* end = text_.text() + ends_[index];
        if (start == end) return 0.0;
        const char* p = start;
        bool negative = false;
        // The sign is taken off by hand because std::from_chars does not accept a leading plus.
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (p < end && (isDigit(*p) || (*p == '.' && p + 1 < end && isDigit(p[1])))) {
            double value = 0.0;
            // Reading stops at the first character that does not fit, and the rest is ignored:
            // "1-2" gives 1. A number outside the range of double reports an error and falls
            // through to the string's reader.
            auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
            if (error == std::errc()) {
                // Zero counts as zero only when it is written as the single character "0". "0.0",
                // "00" and "-0" all give -1, so writers must keep to the short form.
                if (value == 0.0 && !(end - start == 1 && *start == '0')) return -1.0;
                return negative ? -value : value;
            }
        }
        return TString(start, static_cast<int>(end - start)).toDouble();
    }

    // A missing value gives -1, which callers such as parseRectI pass on. Anything that is not a
    // plain run of digits, "1.5" for example, is left to TString::toInt.
    int toInt(int index) const {
        if (list_) return list_->at(index).toInt();
        if (index >= count_ || index >= kMaxKept) return -1;
        const char* start = text_.text() + starts_[index];
        const char* end = text_.text() + ends_[index];
        const char* p = start;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        // Up to nine digits cannot leave the 32-bit range; longer runs take the string's reader.
        if (p < end && end - p <= 9) {
            int32_t value = 0;
            const char* digit = p;
            while (digit < end && isDigit(*digit)) value = value * 10 + (*digit++ - '0');
            if (digit == end) {
                if (value == 0 && !(end - start == 1 && *start == '0')) return -1;
                return negative ? -value : value;
            }
        }
        return TString(start, static_cast<int>(end - start)).toInt();
    }

    float toFloat(int index) const { return narrowToFloat(toDouble(index)); }

private:
    // Positions are kept for the first values only; no reader asks for more than seven.
    static constexpr int kMaxKept = 8;

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    static bool isPlainNumberText(const TString& text) {
        const char* p = text.text();
        for (int i = 0, n = text.length(); i < n; ++i) {
            const char c = p[i];
            if (!(isDigit(c) || c == ' ' || c == ',' || c == '.' || c == '-' || c == '+' || c == 'e' ||
                  c == 'E')) {
                return false;
            }
        }
        return true;
    }

    // count_ goes on past the kept positions, so count() stays exact for long texts although only
    // the first values can be read.
    void add(int start, int end) {
        if (count_ < kMaxKept) {
            starts_[count_] = start;
            ends_[count_] = end;
        }
        ++count_;
    }

    // The blank separates without making values; a comma ends a value, so a comma after another
    // separator, at the start or at the end makes an empty value.
    void splitPlain() {
        const char* text = text_.text();
        const int n = text_.length();
        auto isSeparator = [](char c) { return c == ' ' || c == ','; };
        // "1, 2" gives two values, as the blank after the comma is merely skipped. "1,,2" and "1
        // ,2" both give three with an empty one in the middle, because a comma that directly
        // follows another separator ends a value of its own.
        int pos = 0;
        while (pos < n) {
            int end = pos;
            while (end < n && !isSeparator(text[end])) ++end;
            if (end > pos) {
                add(pos, end);
                if (end >= n) break;
                const char separator = text[end];
                pos = end + 1;
                // A comma at the very end leaves one more empty value: "1," counts as two, but "1
                // " as one.
                if (pos == n && separator == ',') add(pos, pos);
                continue;
            }
            const char separator = text[pos++];
            if (separator == ',') {
                add(pos, pos);
                // This comma ends one empty value and, being the last character, starts another,
                // so "," alone gives two.
                if (pos == n) add(pos, pos);
            }
        }
    }

    // Only a reference is kept, so the text must outlive this object. The parse functions ensure
    // that by using it as a local variable.
    const TString& text_;
    std::optional<TStringList> list_;
    int count_ = 0;
    int starts_[kMaxKept] = {};
    int ends_[kMaxKept] = {};
};

float degreesToRadians(double degrees) {
    // The product is formed in double and narrowed once at the end, so no precision is lost in
    // between: 180 becomes 3.1415927.
    return narrowToFloat(degrees * kPi / 180.0);
}

float radiansToDegrees(float radians) {
    return narrowToFloat(static_cast<double>(radians) * 180.0 / kPi);
}

void appendInt(TString& text, int value, bool comma) {
    if (comma) text += ',';
    text += value;
}

void appendFloat(TString& text, float value, bool comma) {
    if (comma) text += ',';
    appendSmallRounded(text, value);
}

}  // namespace

// --- readers -------------------------------------------------------------------------------

void parsePoint2I(const TString& text, Point2I& out) {
    TextValues values(text);
    if (values.count() < 2) {
        out = Point2I();
        return;
    }
    out.x = values.toInt(0);
    out.y = values.toInt(1);
}

void parsePoint2F(const TString& text, Point2F& out) {
    TextValues values(text);
    if (values.count() < 2) {
        out = Point2F();
        return;
    }
    out.x = values.toFloat(0);
    out.y = values.toFloat(1);
}

void parsePoint3F(const TString& text, Point3F& out) {
    TextValues values(text);
    if (values.count() < 3) {
        out = Point3F();
        return;
    }
    out.x = values.toFloat(0);
    out.y = values.toFloat(1);
    out.z = values.toFloat(2);
}

// Two values are enough. The size then comes from missing values, so "5,6" gives a width and
// height of -1, not 0.
void parseRectI(const TString& text, RectI& out) {
    TextValues values(text);
    if (values.count() < 2) {
        out = RectI();
        return;
    }
    out.x = values.toInt(0);
    out.y = values.toInt(1);
    out.width = values.toInt(2);
    out.height = values.toInt(3);
}

void parseBox3F(const TString& text, Box3F& out) {
    TextValues values(text);
    if (values.count() < 6) {
        out = Box3F();
        return;
    }
    out.min = {values.toFloat(0), values.toFloat(1), values.toFloat(2)};
    out.max = {values.toFloat(3), values.toFloat(4), values.toFloat(5)};
}

void parseColorI(const TString& text, ColorI& out) {
    ColorI named;
    if (richText().lookupColorName(text, named)) {
        // A named colour is always opaque, whatever alpha the lookup wrote.
        out = {named.r, named.g, named.b, 255};
        return;
    }
    TextValues values(text);
    if (values.count() < 3) {
        out = ColorI();
        return;
    }
    // The low eight bits: 256 reads as 0 and -1 as 255.
    auto byte = [&](int index) {
        return static_cast<uint8_t>(static_cast<uint32_t>(values.toInt(index)) & 0xFFu);
    };
    out.r = byte(0);
    out.g = byte(1);
    out.b = byte(2);
    // The check is needed because a missing value would read as -1, which happens to become 255,
    // but only by way of the mask. Here the opaque default is explicit.
    out.a = values.count() >= 4 ? byte(3) : 255;
}

void parseColorF(const TString& text, ColorF& out) {
    ColorI named;
    if (richText().lookupColorName(text, named)) {
        const float scale = 1.0f / 255.0f;
        out = {named.r * scale, named.g * scale, named.b * scale, 255 * scale};
        return;
    }
    TextValues values(text);
    if (values.count() < 3) {
        out = {0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    out.r = values.toFloat(0);
    out.g = values.toFloat(1);
    out.b = values.toFloat(2);
    out.a = values.count() >= 4 ? values.toFloat(3) : 1.0f;
}

void parseAxisAngleF(const TString& text, AxisAngleF& out) {
    TextValues values(text);
    if (values.count() < 4) {
        // Too few values mean no rotation, given as an angle of 0 about the z axis so that the
        // axis still has a length.
        out.axis = {0.0f, 0.0f, 1.0f};
        out.angle = 0.0f;
        return;
    }
    out.axis = {values.toFloat(0), values.toFloat(1), values.toFloat(2)};
    out.angle = degreesToRadians(values.toDouble(3));
}

// Three values suffice, and a missing w becomes 0 rather than being derived from the others:
// "1,0,0" gives (1, 0, 0, 0).
void parseQuaternionF(const TString& text, QuaternionF& out) {
    TextValues values(text);
    if (values.count() < 3) {
        out = QuaternionF();
        return;
    }
    out.x = values.toFloat(0);
    out.y = values.toFloat(1);
    out.z = values.toFloat(2);
    out.w = values.count() >= 4 ? values.toFloat(3) : 0.0f;
}

bool parseMatrixF(const TString& text, MatrixF& out) {
    TextValues values(text);
    // Returning before out is touched leaves the caller's matrix as it was. The values are
    // position, axis and angle in degrees, in this order.
    if (values.count() < 7) return false;
    AxisAngleF rotation;
    rotation.axis = {values.toFloat(3), values.toFloat(4), values.toFloat(5)};
    rotation.angle = degreesToRadians(values.toDouble(6));
    // The rotation must come first, since the assignment replaces the whole matrix and would wipe
    // out a position written before it.
    out = axisAngleToMatrix(rotation);
    out.m[3] = values.toFloat(0);
    out.m[7] = values.toFloat(1);
    out.m[11] = values.toFloat(2);
    return true;
}

// --- writers -------------------------------------------------------------------------------

float narrowToFloat(double value) {
    // Converting a finite double beyond the float range is undefined in C++, so such values are
    // clamped: 1e300 becomes the largest float. Infinities pass through unchanged, and NaN fails
    // both comparisons and stays NaN.
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest && value != std::numeric_limits<double>::infinity())
        return std::numeric_limits<float>::max();
    if (value < -largest && value != -std::numeric_limits<double>::infinity()) {
        return -std::numeric_limits<float>::max();
    }
    return static_cast<float>(value);
}

// Writes values nearer to zero than 0.0001 as a bare "0", which also turns -0 into the one
// spelling of zero the readers accept. The float 0.0001f widens to slightly less than 0.0001 and
// is therefore written as "0" too.
void appendSmallRounded(TString& text, float value) {
    const double wide = value;
    if (std::fabs(wide) < 0.0001) {
        text += '0';
    } else {
        text += wide;
    }
}

TString formatPoint2I(const Point2I& point) {
    TString text;
    appendInt(text, point.x, false);
    appendInt(text, point.y, true);
    return text;
}

TString formatPoint2F(const Point2F& point) {
    TString text;
    appendFloat(text, point.x, false);
    appendFloat(text, point.y, true);
    return text;
}

TString formatPoint3F(const Point3F& point) {
    TString text;
    appendFloat(text, point.x, false);
    appendFloat(text, point.y, true);
    appendFloat(text, point.z, true);
    return text;
}

TString formatRectI(const RectI& rect) {
    TString text;
    appendInt(text, rect.x, false);
    appendInt(text, rect.y, true);
    appendInt(text, rect.width, true);
    appendInt(text, rect.height, true);
    return text;
}

TString formatBox3F(const Box3F& box) {
    TString text = formatPoint3F(box.min);
    text += ',';
    text += formatPoint3F(box.max);
    return text;
}

TString formatColorI(const ColorI& colour) {
    TString text;
    appendInt(text, colour.r, false);
    appendInt(text, colour.g, true);
    appendInt(text, colour.b, true);
    // An opaque colour has three values only; parseColorI fills in the 255 again.
    if (colour.a != 255) appendInt(text, colour.a, true);
    return text;
}

// The components are written unrounded, unlike in formatPoint3F, so small values keep their
// digits. Alpha is left out from 1 upwards, and parseColorF then puts 1 back.
TString formatColorF(const ColorF& colour) {
    TString text;
    text += static_cast<double>(colour.r);
    text += ',';
    text += static_cast<double>(colour.g);
    text += ',';
    text += static_cast<double>(colour.b);
    if (colour.a < 1.0f) {
        text += ',';
        text += static_cast<double>(colour.a);
    }
    return text;
}

TString formatAxisAngleF(const AxisAngleF& rotation) {
    TString text = formatPoint3F(rotation.axis);
    appendFloat(text, radiansToDegrees(rotation.angle), true);
    return text;
}

TString formatQuaternionF(const QuaternionF& quaternion) {
    TString text;
    appendFloat(text, quaternion.x, false);
    appendFloat(text, quaternion.y, true);
    appendFloat(text, quaternion.z, true);
    appendFloat(text, quaternion.w, true);
    return text;
}

TString formatMatrixF(const MatrixF& matrix) {
    // Takes the same steps as parseMatrixF in reverse: matrix to quaternion to axis and angle. The
    // axis is normalized before writing because the division in axisAngleFromQuaternion gives unit
    // length only for a unit quaternion.
    AxisAngleF rotation = axisAngleFromMatrix(matrix);
    MathFunctionTable.normalizePoint3F(rotation.axis);
    TString text = formatPoint3F({matrix.m[3], matrix.m[7], matrix.m[11]});
    text += ',';
    text += formatAxisAngleF(rotation);
    return text;
}

// --- rotation conversions ------------------------------------------------------------------

QuaternionF quaternionFromAxisAngle(const AxisAngleF& rotation) {
    // The axis must have unit length for the result to have it too, as nothing is normalized here.
    // A quarter turn about z gives (0, 0, 0.7071, 0.7071).
    const float half = 0.5f * rotation.angle;
    const float s = std::sin(half);
    const float c = std::cos(half);
    return {s * rotation.axis.x, s * rotation.axis.y, s * rotation.axis.z, c};
}

// For a unit quaternion w is the cosine of half the angle and the vector part is the axis times
// its sine. With w = 0.5 the angle is 2 * acos(0.5), or 120 degrees, and the divisor is sqrt(0.75)
// = 0.866.
AxisAngleF axisAngleFromQuaternion(const QuaternionF& q) {
    AxisAngleF result;
    // Rounding can push w slightly above 1, where acos gives NaN; clamping makes the angle 0
    // instead.
    const float w = q.w > 1.0f ? 1.0f : q.w;
    result.angle = 2.0f * static_cast<float>(std::acos(static_cast<double>(w)));
    const float rest = 1.0f - q.w * q.w;
    const float length = std::sqrt(rest);
    // rest is computed from the unclamped w and can be negative, which makes length NaN, so rest
    // has to be tested as well. Without a turn no axis can be recovered, and x is used.
    if (rest >= 0.0f && length != 0.0f) {
        result.axis = {q.x / length, q.y / length, q.z / length};
    } else {
        result.axis = {1.0f, 0.0f, 0.0f};
    }
    return result;
}

QuaternionF quaternionFromEuler(const Point3F& euler) {
    // The half angles are negated, and quaternionToEuler negates its results to match. Changing
    // the sign in one of them alone would break the round trip: a z angle of 90 degrees gives z =
    // -0.7071 and w = 0.7071, which reads back as 90 degrees.
    const float hx = -0.5f * euler.x;
    const float hy = -0.5f * euler.y;
    const float hz = -0.5f * euler.z;
    const float sx = std::sin(hx), cx = std::cos(hx);
    const float sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    QuaternionF q;
    q.w = cx * cy * cz + sx * sy * sz;
    q.x = sx * cy * cz + cx * sy * sz;
    q.y = cx * sy * cz - sx * cy * sz;
    q.z = cx * cy * sz - sx * sy * cz;
    return q;
}

Point3F quaternionToEuler(const QuaternionF& q) {
    auto atan2f = [](float y, float x) {
        return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    };
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Point3F euler;
    const float d = 2.0f * y * w - 2.0f * x * z;
    // d is the sine of the middle angle and m its cosine, which can only be zero or positive. The
    // y angle found from them thus lies within a quarter turn of 0.
    const float m = std::sqrt(1.0f - d * d);
    euler.y = -atan2f(d, m);
    // At exactly 1 or -1 the cosine m is 0 and the divisions below would fail, so that case has a
    // branch of its own.
    if (d != 1.0f && d != -1.0f) {
        const float p = (2.0f * y * z + 2.0f * x * w) / m;
        const float qq = (1.0f - 2.0f * x * x - 2.0f * y * y) / m;
        const float r = (2.0f * x * y + 2.0f * z * w) / m;
        const float s = (1.0f - 2.0f * y * y - 2.0f * z * z) / m;
        euler.x = -atan2f(p, qq);
        euler.z = -atan2f(r, s);
        // Here x and z would both come out as half turns. One y angle beyond a quarter turn says
        // the same: (0, 1, 0, 0) gives y = pi with x and z at 0.
        if (p == 0.0f && qq <= 0.0f && r == 0.0f && s <= 0.0f) {
            euler.x = 0.0f;
            euler.z = 0.0f;
            euler.y = static_cast<float>(kPi - static_cast<double>(euler.y));
        }
    } else {
        // With the middle angle at a quarter turn, x and z turn about the same axis and cannot be
        // told apart, so the whole turn goes into x and z is set to 0.
        euler.x = -atan2f(2.0f * x * w - 2.0f * y * z, 1.0f - 2.0f * x * x - 2.0f * z * z);
        euler.z = 0.0f;
    }
    return euler;
}

QuaternionF quaternionMultiply(const QuaternionF& a, const QuaternionF& b) {
    // The order of the factors matters, as swapping them flips the cross product terms. The result
    // is built in a separate variable, so callers may assign it to one of the operands.
    QuaternionF r;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
    r.z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
    return r;
}

MatrixF quaternionToMatrix(const QuaternionF& q) {
    MatrixF matrix;
    // With practically no vector part there is no axis to turn about, so the matrix stays as
    // constructed. The zero quaternion leaves here too.
    if (q.x * q.x + q.y * q.y + q.z * q.z < 1e-19f) return matrix;
    MathFunctionTable.matrixFromQuaternion(q.x, q.y, q.z, q.w, matrix);
    return matrix;
}

MatrixF axisAngleToMatrix(const AxisAngleF& rotation) {
    return quaternionToMatrix(quaternionFromAxisAngle(rotation));
}

QuaternionF quaternionFromMatrix(const MatrixF& matrix) {
    QuaternionF q;
    // For a rotation the trace plus 1 equals 4 * w * w, so s is twice w and f is 1 / (4w). This
    // way is used only for a positive trace, where w is large enough to divide by.
    const float trace = matrix(0, 0) + matrix(1, 1) + matrix(2, 2);
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        const float f = 0.5f / s;
        q.x = f * (matrix(1, 2) - matrix(2, 1));
        q.y = f * (matrix(2, 0) - matrix(0, 2));
        q.z = f * (matrix(0, 1) - matrix(1, 0));
        return q;
    }
    // Otherwise the largest diagonal entry picks the largest vector component as the divisor. A
    // half turn about z has the diagonal -1, -1, 1: i becomes 2, h is 4, and the result is (0, 0,
    // 1, 0).
    int i = matrix(0, 0) < matrix(1, 1) ? 1 : 0;
    if (matrix(2, 2) > matrix(i, i)) i = 2;
    // j and k follow i in cyclic order. That order fixes the sign of w below, so the two must not
    // be swapped.
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float h = matrix(i, i) - (matrix(j, j) + matrix(k, k)) + 1.0f;
    float component[3] = {};
    float f;
    if (h >= 0.0f) {
        const float s = std::sqrt(h);
        component[i] = 0.5f * s;
        f = 0.5f / s;
    } else {
        // Gives the same component and factor that h = 0 gives above, without taking the root of a
        // negative number.
        component[i] = 0.0f;
        f = std::numeric_limits<float>::infinity();
    }
    component[j] = f * (matrix(i, j) + matrix(j, i));
    component[k] = f * (matrix(i, k) + matrix(k, i));
    q.w = f * (matrix(j, k) - matrix(k, j));
    q.x = component[0];
    q.y = component[1];
    q.z = component[2];
    return q;
}

AxisAngleF axisAngleFromMatrix(const MatrixF& matrix) {
    return axisAngleFromQuaternion(quaternionFromMatrix(matrix));
}

// The inverse is the conjugate divided by the squared norm, so it also holds for quaternions that
// are not of unit length: (0, 0, 0, 2) has the norm 4 and becomes (0, 0, 0, 0.5).
void quaternionInverse(QuaternionF& q) {
    const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    q.x = -q.x;
    q.y = -q.y;
    q.z = -q.z;
    // At norm 1 the conjugate is already the inverse, and at norm 0 a division would produce NaN,
    // so the zero quaternion stays zero.
    if (norm == 1.0f || norm == 0.0f) return;
    q.x /= norm;
    q.y /= norm;
    q.z /= norm;
    q.w /= norm;
}

// --- quaternion arithmetic -------------------------------------------------------------------

void quaternionAdd(QuaternionF& q, const QuaternionF& other) {
    q.x += other.x;
    q.y += other.y;
    q.z += other.z;
    q.w += other.w;
}

void quaternionSubtract(QuaternionF& q, const QuaternionF& other) {
    q.x -= other.x;
    q.y -= other.y;
    q.z -= other.z;
    q.w -= other.w;
}

void quaternionScale(QuaternionF& q, float factor) {
    q.x *= factor;
    q.y *= factor;
    q.z *= factor;
    q.w *= factor;
}

// The divisor is not checked here and must not be 0; quaternionNormalize tests its length before
// calling.
void quaternionDivide(QuaternionF& q, float divisor) {
    q.x /= divisor;
    q.y /= divisor;
    q.z /= divisor;
    q.w /= divisor;
}

void quaternionSquare(QuaternionF& q) {
    // The doubled w has to be saved before w is overwritten, because the vector part needs the old
    // value. For (1, 0, 0, 1) it is 2, and the square is (2, 0, 0, 0).
    const float twoW = 2.0f * q.w;
    q.w = q.w * q.w - (q.x * q.x + q.y * q.y + q.z * q.z);
    q.x *= twoW;
    q.y *= twoW;
    q.z *= twoW;
}

void quaternionMultiplyInPlace(QuaternionF& q, const QuaternionF& other) {
    q = quaternionMultiply(q, other);
}

void quaternionMultiplyInverse(QuaternionF& q, const QuaternionF& other) {
    // Inverting a copy leaves the caller's operand alone and keeps the result right even when q
    // and other are the same object.
    QuaternionF inverse = other;
    quaternionInverse(inverse);
    q = quaternionMultiply(q, inverse);
}

void quaternionNormalize(QuaternionF& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion has no direction to keep, so it becomes the one that stands for no
    // rotation.
    if (length == 0.0f) {
        q = {0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    quaternionDivide(q, length);
}

namespace {

// Both interpolations: the weights of the ends, the trigonometric ones only where trigonometric
// says the angle is large enough to divide by its sine.
QuaternionF slerpWith(const QuaternionF& a, const QuaternionF& b, float t, bool (*trigonometric)(double)) {
    const double dot = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                       static_cast<double>(a.z) * b.z + static_cast<double>(a.w) * b.w;
    // q and -q describe the same rotation. Flipping the weight of b when the dot product is
    // negative makes the path take the shorter way round.
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    const double cosine = std::fabs(dot);
    double weightA = 1.0 - t;
    double weightB = sign * t;
    // For cosine 0.5, an angle of 60 degrees, and t = 0.5 both weights are sin(30) / sin(60) =
    // 0.577. A cosine above 1, possible with inputs not of unit length, must keep the linear
    // weights, since acos would give NaN.
    if (trigonometric(cosine)) {
        const double angle = std::acos(cosine);
        const double sine = std::sin(angle);
        weightA = std::sin((1.0 - t) * angle) / sine;
        weightB = sign * std::sin(t * angle) / sine;
    }
    auto mix = [&](float from, float to) { return static_cast<float>(weightA * from + weightB * to); };
    return {mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), mix(a.w, b.w)};
}

// The two limits differ, so the functions part ways for nearly equal rotations: at a cosine of
// 0.99995 quaternionSlerp blends linearly, while quaternionSlerpVariant, whose limit is 0.99999,
// still uses the sines.
constexpr double kSlerpLinearAbove = 0.9999;
constexpr double kSlerpVariantMargin = 1e-5;

}  // namespace

QuaternionF quaternionSlerp(const QuaternionF& a, const QuaternionF& b, float t) {
    // NaN fails the test too and takes the linear weights, which carry it on without dividing.
    return slerpWith(
        a, b, t, [](double cosine) { return cosine >= -kSlerpLinearAbove && cosine <= kSlerpLinearAbove; });
}

void quaternionSlerpInPlace(QuaternionF& a, const QuaternionF& b, float t) {
    a = quaternionSlerp(a, b, t);
}

QuaternionF quaternionSlerpVariant(const QuaternionF& a, const QuaternionF& b, float t) {
    // NaN fails this comparison as well and so ends up with the linear weights.
    return slerpWith(a, b, t, [](double cosine) { return 1.0 - cosine > kSlerpVariantMargin; });
}

namespace {

// Puts the inverse on the left and q on the right, which turns the opposite way from the usual q *
// v * inverse. For a quarter turn about z, (0, 0, 0.7071, 0.7071), the point (1, 0, 0) moves to
// (0, -1, 0).
QuaternionF rotatedByInverse(const QuaternionF& q, const Point3F& v) {
    QuaternionF inverse = q;
    quaternionInverse(inverse);
    return quaternionMultiply(quaternionMultiply(inverse, {v.x, v.y, v.z, 0.0f}), q);
}

}  // namespace

Point3F quaternionRotateVector(const QuaternionF& q, const Point3F& v) {
    const QuaternionF turned = rotatedByInverse(q, v);
    return {turned.x, turned.y, turned.z};
}

Point3F quaternionTransformPoint(const QuaternionTransformF& transform, const Point3F& point) {
    // The inverse already divides by the squared norm, so the turn keeps the point's distance
    // from the origin; dividing by the product's length as well would put every point on the
    // unit sphere.
    const Point3F turned = quaternionRotateVector(transform.rotation, point);
    // The translation is added after the turn, so it is not rotated itself.
    return {turned.x + transform.translation.x, turned.y + transform.translation.y,
            turned.z + transform.translation.z};
}
