#pragma once
// Drawing entities of the host's database: line, lightweight polyline, old-style 2-D
// polyline, arc, circle, spline and single-line text. Angles are radians, counter-clockwise.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cadhost {

using ObjectId = std::int64_t;
inline constexpr ObjectId kNullId = 0;

inline constexpr int kColorByBlock = 0;
inline constexpr int kColorByLayer = 256;

struct Point3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool operator==(const Point3d&) const = default;
};

enum class EntityType { Line, LwPolyline, Polyline2d, Arc, Circle, Spline, Text };

class Entity
{
public:
    virtual ~Entity() = default;
    virtual EntityType Type() const = 0;
    virtual std::unique_ptr<Entity> Clone() const = 0;
    ObjectId Id() const { return m_Id; }

    std::string Layer = "0";
    int ColorIndex = kColorByLayer;  // 0 by block, 1..255 index, 256 by layer

private:
    friend class Database;
    ObjectId m_Id = kNullId;
};

template <class Derived, EntityType kType>
class EntityOf : public Entity
{
public:
    static constexpr EntityType kKind = kType;
    EntityType Type() const override { return kType; }
    std::unique_ptr<Entity> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

class Line : public EntityOf<Line, EntityType::Line>
{
public:
    Point3d Start;
    Point3d End;
};

struct LwVertex {
    double x = 0.0;
    double y = 0.0;
    double Bulge = 0.0;
    double StartWidth = 0.0;
    double EndWidth = 0.0;
};

class LwPolyline : public EntityOf<LwPolyline, EntityType::LwPolyline>
{
public:
    std::vector<LwVertex> Vertices;
    bool Closed = false;
    double Elevation = 0.0;
};

// Old-style polyline with separate vertex records.
class Polyline2d : public EntityOf<Polyline2d, EntityType::Polyline2d>
{
public:
    std::vector<Point3d> Vertices;
    bool Closed = false;
};

class Circle : public EntityOf<Circle, EntityType::Circle>
{
public:
    Point3d Center;
    double Radius = 0.0;
};

class Arc : public EntityOf<Arc, EntityType::Arc>
{
public:
    Point3d Center;
    double Radius = 0.0;
    double StartAngle = 0.0;
    double EndAngle = 0.0;
    Point3d StartPoint() const;
    Point3d EndPoint() const;
};

// Rational B-spline. A spline given by fit points only is taken as the polyline through them.
class Spline : public EntityOf<Spline, EntityType::Spline>
{
public:
    int Degree = 3;
    std::vector<double> Knots;
    std::vector<Point3d> ControlPoints;
    std::vector<double> Weights;  // empty: all 1
    std::vector<Point3d> FitPoints;

    // False when the definition cannot be evaluated (counts or knots do not agree).
    bool IsValid() const;
    double StartParam() const;
    double EndParam() const;
    Point3d PointAtParam(double t) const;
    // Arc length from the start parameter, by a fine chord approximation.
    double DistAtParam(double t) const;
    double Length() const { return DistAtParam(EndParam()); }
    Point3d PointAtDist(double d) const;

    // Parameters and arc lengths of the chord approximation, for many distances at once.
    struct LengthTable {
        std::vector<double> Params;
        std::vector<double> Dists;  // from the start, ascending
    };
    LengthTable MakeLengthTable() const;
    Point3d PointAtDist(double d, const LengthTable& table) const;
};

class Text : public EntityOf<Text, EntityType::Text>
{
public:
    enum HorzMode { kLeft = 0, kCenter = 1, kRight = 2, kAligned = 3, kMid = 4, kFit = 5 };
    enum VertMode { kBase = 0, kBottom = 1, kMiddle = 2, kTop = 3 };

    Point3d Position;
    Point3d AlignmentPoint;
    double Height = 1.0;
    double Rotation = 0.0;
    double WidthFactor = 1.0;
    std::string TextString;
    std::string StyleName = "Standard";
    int HorizontalMode = kLeft;
    int VerticalMode = kBase;
};

// The entity as `T` when it is one, else null.
template <class T>
T* EntityCast(Entity* e)
{
    return e && e->Type() == T::kKind ? static_cast<T*>(e) : nullptr;
}
template <class T>
const T* EntityCast(const Entity* e)
{
    return e && e->Type() == T::kKind ? static_cast<const T*>(e) : nullptr;
}

}  // namespace cadhost
