/*
 * Provides float value types for 2D work: points and sizes form rectangles, and affine transforms
 * map both points and rectangles. A rectangle stores its origin and size, so its far edges are
 * computed on demand. Transforms are chained with then(), applied to a point or to a rectangle's
 * bounds, and undone with inverted(). Arithmetic returns new values; the compound assignments of
 * Vec2 change their object in place.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// 2-component float vector: points, positions, board cells, scales.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(const Vec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact comparison, so results of different calculations may differ by rounding;
    // equalsApprox() allows for that.
    constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vec2& o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y); }
    float distance(const Vec2& o) const { return (*this - o).length(); }
    // The tolerance applies to each axis separately and includes its limit, so two points can
    // match while their distance is slightly more than eps. A NaN coordinate never matches.
    bool equalsApprox(const Vec2& o, float eps = 1e-4f) const {
        return std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps;
    }
};

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(const Size& o) const { return !(*this == o); }
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
};

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}

    constexpr float getMinX() const { return origin.x; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }
    constexpr float getMidX() const { return origin.x + size.width * 0.5f; }
    constexpr float getMidY() const { return origin.y + size.height * 0.5f; }
    // A negative width or height counts as empty too, not just zero.
    constexpr bool empty() const { return size.width <= 0.0f || size.height <= 0.0f; }

    // Edges are inside: a point on the border belongs to the rectangle.
    constexpr bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    constexpr bool intersectsRect(const Rect& r) const {
        // Strict comparisons make touching edges count as intersecting. Rect(0, 0, 10, 10) and
        // Rect(10, 0, 5, 5) intersect here, yet intersection() returns the empty Rect(10, 0, 0, 0)
        // for them.
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    // Overlap of two rectangles; empty (zero size) when they do not overlap.
    Rect intersection(const Rect& r) const {
        float x0 = std::max(getMinX(), r.getMinX());
        float y0 = std::max(getMinY(), r.getMinY());
        float x1 = std::min(getMaxX(), r.getMaxX());
        float y1 = std::min(getMaxY(), r.getMaxY());
        // Without this exit, disjoint rectangles would give a negative size. The origin returned
        // is still the larger of the two minimums, so test the result with empty() rather than
        // comparing it with Rect().
        if (x1 <= x0 || y1 <= y0) return Rect(x0, y0, 0.0f, 0.0f);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    static constexpr AffineTransform identity() { return {}; }

    constexpr Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    // this then parent: the result maps a point through this transform first.
    constexpr AffineTransform then(const AffineTransform& p) const {
        // Order matters. Scaling by 2 and then moving by (5, 0) gives tx = 5 and sends (1, 1) to
        // (7, 2); moving first and then scaling gives tx = 5 * 2 = 10 and sends it to (12, 2).
        return {a * p.a + b * p.c, a * p.b + b * p.d,          c * p.a + d * p.c,
                c * p.b + d * p.d, tx * p.a + ty * p.c + p.tx, tx * p.b + ty * p.d + p.ty};
    }

    // Axis-aligned bounds of a transformed rectangle.
    Rect applyToRect(const Rect& r) const {
        // All four corners are needed because a rotation or shear can make a different corner the
        // extreme on each side. A quarter turn (a=0, b=1, c=-1, d=0) maps Rect(0, 0, 4, 2) to
        // Rect(-2, 0, 2, 4).
        const Vec2 corners[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                                 apply({r.getMaxX(), r.getMaxY()}), apply({r.getMinX(), r.getMaxY()})};
        float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (const Vec2& c : corners) {
            minX = std::min(minX, c.x);
            maxX = std::max(maxX, c.x);
            minY = std::min(minY, c.y);
            maxY = std::max(maxY, c.y);
        }
        return Rect(minX, minY, maxX - minX, maxY - minY);
    }

    // Divides the adjugate by the determinant. For scale 2 with offset (6, 4), det is 4 and the
    // result is scale 0.5 with offset (-3, -2), which takes (8, 6) back to (1, 1).
    AffineTransform inverted() const {
        float det = a * d - b * c;
        // A transform that flattens the plane has no inverse. The identity returned here looks
        // like a normal result, so callers that must tell the cases apart have to check the
        // determinant themselves.
        if (det == 0.0f) return identity();
        float inv = 1.0f / det;
        return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
    }
};

}  // namespace engine
