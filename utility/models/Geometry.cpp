#include "utility/models/Geometry.h"

#include <cmath>

#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::Maths {

namespace {
constexpr double kAOneMinusEe = 6335552.717000426;  // a * (1 - ee)
}

bool CoordinateConvert::OutOfChina(double lon, double lat) {
    return lat > 53.33 || lon < 73.33 || lon > 135.05 || lat < 3.51;
}

double CoordinateConvert::TransformLat(double x, double y) {
    double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::abs(x));
    r += (20.0 * std::sin(6.0 * x * Pi) + 20.0 * std::sin(2.0 * x * Pi)) * 2.0 / 3.0;
    r += (20.0 * std::sin(y * Pi) + 40.0 * std::sin(y / 3.0 * Pi)) * 2.0 / 3.0;
    r += (160.0 * std::sin(y / 12.0 * Pi) + 320.0 * std::sin(y * Pi / 30.0)) * 2.0 / 3.0;
    return r;
}

double CoordinateConvert::TransformLon(double x, double y) {
    double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::abs(x));
    r += (20.0 * std::sin(6.0 * x * Pi) + 20.0 * std::sin(2.0 * x * Pi)) * 2.0 / 3.0;
    r += (20.0 * std::sin(x * Pi) + 40.0 * std::sin(x / 3.0 * Pi)) * 2.0 / 3.0;
    r += (150.0 * std::sin(x / 12.0 * Pi) + 300.0 * std::sin(x / 30.0 * Pi)) * 2.0 / 3.0;
    return r;
}

void CoordinateConvert::Offset(double lon, double lat, double& dLon, double& dLat) {
    double radLat = lat / 180.0 * Pi;
    double magic = 1 - ee * std::sin(radLat) * std::sin(radLat);
    double sqrtMagic = std::sqrt(magic);
    dLat = TransformLat(lon - 105.0, lat - 35.0) * 180.0 / ((kAOneMinusEe / (magic * sqrtMagic)) * Pi);
    dLon = TransformLon(lon - 105.0, lat - 35.0) * 180.0 / ((a / sqrtMagic) * std::cos(radLat) * Pi);
}

void CoordinateConvert::WGS84ToGCJ02(double wgsLon, double wgsLat, double& gcjLon, double& gcjLat) {
    if (OutOfChina(wgsLon, wgsLat)) {
        gcjLon = wgsLon;
        gcjLat = wgsLat;
        return;
    }
    double dLon, dLat;
    Offset(wgsLon, wgsLat, dLon, dLat);
    gcjLon = wgsLon + dLon;
    gcjLat = wgsLat + dLat;
}

void CoordinateConvert::GCJ02ToWGS84(double gcjLon, double gcjLat, double& wgsLon, double& wgsLat) {
    if (OutOfChina(gcjLon, gcjLat)) {
        wgsLon = gcjLon;
        wgsLat = gcjLat;
        return;
    }
    double dLon, dLat;
    Offset(gcjLon, gcjLat, dLon, dLat);
    wgsLon = gcjLon - dLon;
    wgsLat = gcjLat - dLat;
}

void CoordinateConvert::GCJ02ToBD09(double gcjLon, double gcjLat, double& bdLon, double& bdLat) {
    double x = gcjLon, y = gcjLat;
    double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * x_Pi);
    double theta = std::atan2(y, x) + 0.000003 * std::cos(x * x_Pi);
    bdLon = z * std::cos(theta) + 0.0065;
    bdLat = z * std::sin(theta) + 0.006;
}

void CoordinateConvert::BD09ToGCJ02(double bdLon, double bdLat, double& gcjLon, double& gcjLat) {
    double x = bdLon - 0.0065, y = bdLat - 0.006;
    double z = std::sqrt(x * x + y * y) - 0.00002 * std::sin(y * x_Pi);
    double theta = std::atan2(y, x) - 0.000003 * std::cos(x * x_Pi);
    gcjLon = z * std::cos(theta);
    gcjLat = z * std::sin(theta);
}

std::vector<Point2D> RadarChart::GetPoints() const {
    const auto& data = *data_;
    std::vector<Point2D> points;
    points.reserve(data.size());
    const double step = 2 * CoordinateConvert::Pi / static_cast<double>(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        double theta = step * static_cast<double>(i) + startAngle_;
        points.emplace_back(data[i] * std::cos(theta), data[i] * std::sin(theta));
    }
    return points;
}

double RadarChartEngine::ComputeArea(const std::vector<Point2D>& points) {
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point2D& p = points[i];
        const Point2D& q = points[(i + 1) % points.size()];
        sum += p.X * q.Y - q.X * p.Y;
    }
    return std::abs(sum / 2);
}

Point2D RadarChartEngine::GetIntersect(Point2D s1, Point2D e1, Point2D s2, Point2D e2) {
    Vector2D p = e1 - s1;
    Vector2D q = e2 - s2;
    double t = (q.X * (s1.Y - s2.Y) - q.Y * (s1.X - s2.X)) / (p.X * q.Y - p.Y * q.X);
    return s1 + p * t;
}

std::vector<Point2D> RadarChartEngine::ComputeIntersection(const RadarChart* first,
                                                           const RadarChart* second) {
    if (first == nullptr || second == nullptr ||
        std::abs(first->StartAngle() - second->StartAngle()) > 1e-6 ||
        first->Data().size() != second->Data().size())
        throw ArgumentException("Value does not fall within the expected range.");
    const auto& a = first->Data();
    const auto& b = second->Data();
    const std::size_t n = a.size();
    if (n == 0) return {};
    const auto pa = first->GetPoints();
    const auto pb = second->GetPoints();
    std::vector<Point2D> result;
    result.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) result.push_back(a[i] > b[i] ? pb[i] : pa[i]);
    for (std::size_t k = n; k >= 1; --k) {
        const std::size_t j = k % n, p = k - 1;
        if ((a[j] > b[j]) != (a[p] < b[p])) continue;
        Point2D crossing = GetIntersect(pa[p], pa[j], pb[p], pb[j]);
        // Equal values at both ends make the edges parallel: there is no crossing to insert.
        if (!std::isfinite(crossing.X) || !std::isfinite(crossing.Y)) continue;
        result.insert(result.begin() + static_cast<std::ptrdiff_t>(k), crossing);
    }
    return result;
}

}  // namespace RAZoro::Orbit::Tools::Maths

namespace RAZoro::Orbit::Tools::Models {

namespace {
// The three relations for a centre distance d, this radius r and the other radius R.
bool Crosses(double d, double r, double R) {
    return (R - r) < d && d < (R + r);
}
bool Touches(double d, double r, double R) {
    return std::abs(R - r - d) < 1e-7 || std::abs(d - (R + r)) < 1e-7;
}
double PlaneDistance(const Maths::Point2D& a, const Maths::Point2D& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}
}  // namespace

Circle::Circle(Maths::Point2D center, double radius) : center_(center), radius_(radius) {
    if (radius < 0) throw ArgumentException("半径不能为负数", "radius");
}

bool Circle::IsCrossWith(const Circle& o) const {
    return Crosses(PlaneDistance(center_, o.center_), radius_, o.radius_);
}
bool Circle::IsIntersectWith(const Circle& o) const {
    return Touches(PlaneDistance(center_, o.center_), radius_, o.radius_);
}
bool Circle::IsSeparateWith(const Circle& o) const {
    return !IsCrossWith(o) && !IsIntersectWith(o);
}

double Sphere::Angle2Radian(double d) {
    return d / 180.0 * Maths::CoordinateConvert::Pi;
}

double Sphere::GetDistance(double lat1, double lng1, double lat2, double lng2) const {
    double r1 = Angle2Radian(lat1), r2 = Angle2Radian(lat2);
    double dLat = r1 - r2, dLng = Angle2Radian(lng1) - Angle2Radian(lng2);
    double s = std::sin(dLat / 2), t = std::sin(dLng / 2);
    return 2 * radius_ * std::asin(std::sqrt(s * s + std::cos(r1) * std::cos(r2) * t * t));
}

namespace {
double SphereDistance(const Sphere& s, const Circle& c1, const Circle& c2) {
    return s.GetDistance(c1.Center().X, c1.Center().Y, c2.Center().X, c2.Center().Y);
}
}  // namespace

bool Sphere::IsCrossWith(const Circle& c1, const Circle& c2) const {
    return Crosses(SphereDistance(*this, c1, c2), c2.Radius(), c1.Radius());
}
bool Sphere::IsIntersectWith(const Circle& c1, const Circle& c2) const {
    return Touches(SphereDistance(*this, c1, c2), c2.Radius(), c1.Radius());
}
bool Sphere::IsSeparateWith(const Circle& c1, const Circle& c2) const {
    return !IsCrossWith(c1, c2) && !IsIntersectWith(c1, c2);
}

}  // namespace RAZoro::Orbit::Tools::Models
