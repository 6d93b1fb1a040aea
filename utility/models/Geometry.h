#pragma once
// Plane points and vectors, circles in the plane and on a sphere, map datum conversions and radar
// charts. Pure double-precision computations.
#include <vector>

namespace RAZoro::Orbit::Tools::Maths {

struct Vector2D {
    double X = 0;
    double Y = 0;
    Vector2D() = default;
    Vector2D(double x, double y) : X(x), Y(y) {}
    friend Vector2D operator*(Vector2D v, double k) { return {v.X * k, v.Y * k}; }
};

struct Point2D {
    double X = 0;
    double Y = 0;
    Point2D() = default;
    Point2D(double x, double y) : X(x), Y(y) {}
    friend Vector2D operator-(Point2D a, Point2D b) { return {a.X - b.X, a.Y - b.Y}; }
    friend Point2D operator+(Point2D p, Vector2D v) { return {p.X + v.X, p.Y + v.Y}; }
};

// Conversions between WGS-84, GCJ-02 and BD-09, longitude first, degrees in and out.
class CoordinateConvert {
public:
    static constexpr double x_Pi = 52.35987755982988;  // pi * 3000 / 180
    static constexpr double a = 6378245.0;
    static constexpr double ee = 0.006693421622965943;
    static constexpr double Pi = 3.141592653589793;

    static void WGS84ToGCJ02(double wgsLon, double wgsLat, double& gcjLon, double& gcjLat);
    static void GCJ02ToWGS84(double gcjLon, double gcjLat, double& wgsLon, double& wgsLat);
    static void BD09ToGCJ02(double bdLon, double bdLat, double& gcjLon, double& gcjLat);
    static void GCJ02ToBD09(double gcjLon, double gcjLat, double& bdLon, double& bdLat);

    static bool OutOfChina(double lon, double lat);
    static double TransformLat(double x, double y);
    static double TransformLon(double x, double y);

private:
    static void Offset(double lon, double lat, double& dLon, double& dLat);
};

class RadarChart {
public:
    // The list is held by reference, not copied: it must outlive the chart.
    RadarChart(const std::vector<double>& data, double startAngle) : data_(&data), startAngle_(startAngle) {}
    const std::vector<double>& Data() const { return *data_; }
    double StartAngle() const { return startAngle_; }
    std::vector<Point2D> GetPoints() const;

private:
    const std::vector<double>* data_;
    double startAngle_;
};

class RadarChartEngine {
public:
    static double ComputeArea(const std::vector<Point2D>& points);
    // ArgumentException when a chart is missing, the start angles differ or the axis counts do.
    static std::vector<Point2D> ComputeIntersection(const RadarChart* first, const RadarChart* second);
    static std::vector<Point2D> ComputeIntersection(const RadarChart& first, const RadarChart& second) {
        return ComputeIntersection(&first, &second);
    }
    // The crossing of the lines through (s1, e1) and (s2, e2); not finite for parallel lines.
    static Point2D GetIntersect(Point2D s1, Point2D e1, Point2D s2, Point2D e2);
};

}  // namespace RAZoro::Orbit::Tools::Maths

namespace RAZoro::Orbit::Tools::Models {

class Circle {
public:
    // ArgumentException("半径不能为负数", "radius") for a negative radius.
    Circle(Maths::Point2D center, double radius);
    const Maths::Point2D& Center() const { return center_; }
    double Radius() const { return radius_; }

    // Not symmetric: the difference of radii is the other's minus this one's, signed.
    bool IsCrossWith(const Circle& other) const;
    bool IsIntersectWith(const Circle& other) const;
    bool IsSeparateWith(const Circle& other) const;

private:
    Maths::Point2D center_;
    double radius_;
};

// Circles on a sphere: Center.X is the latitude, Center.Y the longitude, in degrees.
class Sphere {
public:
    explicit Sphere(double radius) : radius_(radius) {}
    static Sphere Earth() { return Sphere(6371.393); }
    double Radius() const { return radius_; }

    double GetDistance(double lat1, double lng1, double lat2, double lng2) const;
    bool IsCrossWith(const Circle& c1, const Circle& c2) const;
    bool IsIntersectWith(const Circle& c1, const Circle& c2) const;
    bool IsSeparateWith(const Circle& c1, const Circle& c2) const;

    static double Angle2Radian(double d);

private:
    double radius_;
};

}  // namespace RAZoro::Orbit::Tools::Models
