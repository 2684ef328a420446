// Points, sizes, rectangles, colours and affine transforms.
#pragma once
#include <cmath>
#include "CCPlatformMacros.h"

// Gives callers small value types whose arithmetic returns new objects and leaves the operands
// alone, while the set methods overwrite in place. CCRect is built from a CCPoint and a CCSize,
// and its edge getters feed its hit and overlap tests, so a change to an edge getter changes both.
// Functions such as ccpAdd and ccpNormalize forward to CCPoint, which keeps the arithmetic in one
// place. The colour and transform structs are plain aggregates that hold no logic.
NS_CC_BEGIN

typedef unsigned char GLubyte;
// C++ lets a typedef be repeated only with the same type, so these must keep matching the GL
// header's where both are included.
typedef float GLfloat;
typedef unsigned int GLuint;
typedef int GLint;
typedef unsigned int GLenum;

class CCPoint {
public:
    float x = 0, y = 0;
    CCPoint() = default;
    CCPoint(float x_, float y_) : x(x_), y(y_) {}
    void setPoint(float x_, float y_) { x = x_; y = y_; }
    CCPoint operator+(const CCPoint& r) const { return CCPoint(x + r.x, y + r.y); }
    CCPoint operator-(const CCPoint& r) const { return CCPoint(x - r.x, y - r.y); }
    CCPoint operator-() const { return CCPoint(-x, -y); }
    CCPoint operator*(float a) const { return CCPoint(x * a, y * a); }
    CCPoint operator/(float a) const { return CCPoint(x / a, y / a); }
    // Exact float comparison: results that differ by rounding count as unequal. Use fuzzyEquals
    // for computed positions.
    bool equals(const CCPoint& r) const { return x == r.x && y == r.y; }
    // Tests each axis separately with the bounds included, so the tolerance is a square, not a
    // circle: with var 1, (0, 0) matches (1, 1) although they lie about 1.41 apart. A negative var
    // matches nothing.
    bool fuzzyEquals(const CCPoint& r, float var) const {
        return x - var <= r.x && r.x <= x + var && y - var <= r.y && r.y <= y + var;
    }
    float getLength() const { return std::sqrt(x * x + y * y); }
    // Skips the square root; compare it with a squared distance, such as 25 for a reach of 5.
    float getLengthSq() const { return x * x + y * y; }
    float getDistance(const CCPoint& o) const { return (*this - o).getLength(); }
    // In radians from the positive x axis, between -pi and pi; (0, 1) gives about 1.57.
    float getAngle() const { return std::atan2(y, x); }
    float dot(const CCPoint& o) const { return x * o.x + y * o.y; }
    // A zero vector has no direction, so it yields (1, 0) instead of dividing by zero. Callers
    // that must tell the two apart have to test the length first.
    CCPoint normalize() const { float l = getLength(); return l == 0 ? CCPoint(1, 0) : *this / l; }
};

class CCSize {
public:
    float width = 0, height = 0;
    CCSize() = default;
    CCSize(float w, float h) : width(w), height(h) {}
    void setSize(float w, float h) { width = w; height = h; }
    bool equals(const CCSize& r) const { return width == r.width && height == r.height; }
    CCSize operator*(float a) const { return CCSize(width * a, height * a); }
    CCSize operator/(float a) const { return CCSize(width / a, height / a); }
};

class CCRect {
public:
    CCPoint origin;
    CCSize size;
    CCRect() = default;
    // The last two arguments are a size, not the far corner: (10, 20, 30, 40) reaches to x 40 and
    // y 60.
    CCRect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    void setRect(float x, float y, float w, float h) { origin = CCPoint(x, y); size = CCSize(w, h); }
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2; }
    float getMaxY() const { return origin.y + size.height; }
    bool equals(const CCRect& r) const { return origin.equals(r.origin) && size.equals(r.size); }
    // All four edges count as inside, so a point on the border shared by two adjoining rectangles
    // is in both, and a rectangle of zero size still contains its origin.
    bool containsPoint(const CCPoint& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Rectangles miss each other only when one ends strictly before the other begins on some axis.
    // Touching edges therefore intersect: x ranges 0 to 10 and 10 to 15 overlap at 10.
    bool intersectsRect(const CCRect& r) const {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
};

extern const CCPoint CCPointZero;
extern const CCSize CCSizeZero;
extern const CCRect CCRectZero;

inline CCPoint ccp(float x, float y) { return CCPoint(x, y); }
inline CCPoint CCPointMake(float x, float y) { return CCPoint(x, y); }
inline CCSize CCSizeMake(float w, float h) { return CCSize(w, h); }
inline CCRect CCRectMake(float x, float y, float w, float h) { return CCRect(x, y, w, h); }
inline CCPoint ccpAdd(const CCPoint& a, const CCPoint& b) { return a + b; }
inline CCPoint ccpSub(const CCPoint& a, const CCPoint& b) { return a - b; }
inline CCPoint ccpMult(const CCPoint& a, float s) { return a * s; }
inline CCPoint ccpNeg(const CCPoint& a) { return -a; }
inline float ccpDot(const CCPoint& a, const CCPoint& b) { return a.dot(b); }
inline float ccpLength(const CCPoint& a) { return a.getLength(); }
inline float ccpDistance(const CCPoint& a, const CCPoint& b) { return a.getDistance(b); }
inline CCPoint ccpNormalize(const CCPoint& a) { return a.normalize(); }
inline float ccpToAngle(const CCPoint& a) { return a.getAngle(); }
// The unit vector for an angle in radians, the reverse of ccpToAngle up to rounding and whole
// turns.
inline CCPoint ccpForAngle(float a) { return CCPoint(std::cos(a), std::sin(a)); }
inline CCPoint ccpMidpoint(const CCPoint& a, const CCPoint& b) { return (a + b) * 0.5f; }

struct ccColor3B {
    GLubyte r, g, b;
};
struct ccColor4B {
    GLubyte r, g, b, a;
};
struct ccColor4F {
    GLfloat r, g, b, a;
};
// Channels are bytes, so an int above 255 wraps: 256 arrives as 0. Clamp computed values before
// the call.
inline ccColor3B ccc3(GLubyte r, GLubyte g, GLubyte b) { return ccColor3B{r, g, b}; }
inline ccColor4B ccc4(GLubyte r, GLubyte g, GLubyte b, GLubyte a) { return ccColor4B{r, g, b, a}; }
inline ccColor4F ccc4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { return ccColor4F{r, g, b, a}; }
inline bool ccc3BEqual(const ccColor3B& a, const ccColor3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
static const ccColor3B ccWHITE = {255, 255, 255};
static const ccColor3B ccYELLOW = {255, 255, 0};
static const ccColor3B ccBLUE = {0, 0, 255};
static const ccColor3B ccGREEN = {0, 255, 0};
static const ccColor3B ccRED = {255, 0, 0};
static const ccColor3B ccMAGENTA = {255, 0, 255};
static const ccColor3B ccBLACK = {0, 0, 0};
static const ccColor3B ccORANGE = {255, 127, 0};
static const ccColor3B ccGRAY = {166, 166, 166};

// The end point comes first, which matters for brace initialisation, and the curve's start is not
// stored here.
struct ccBezierConfig {
    CCPoint endPosition;
    CCPoint controlPoint_1;
    CCPoint controlPoint_2;
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct CCAffineTransform {
    // No defaults: a local declared without an initialiser holds indeterminate values. With a 0, b
    // 1, c -1, d 0 and no translation, (1, 0) maps to (0, 1), a quarter turn.
    float a, b, c, d, tx, ty;
};
CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
extern const CCAffineTransform CCAffineTransformIdentity;
CCPoint CCPointApplyAffineTransform(const CCPoint& p, const CCAffineTransform& t);
CCRect CCRectApplyAffineTransform(const CCRect& r, const CCAffineTransform& t);
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty);

enum CCTextAlignment { kCCTextAlignmentLeft, kCCTextAlignmentCenter, kCCTextAlignmentRight };
enum CCVerticalTextAlignment { kCCVerticalTextAlignmentTop, kCCVerticalTextAlignmentCenter, kCCVerticalTextAlignmentBottom };

NS_CC_END
