#include <gtest/gtest.h>

#include <cmath>

#include "utility/models/Geometry.h"
#include "utility/strings/Errors.h"

using namespace RAZoro::Orbit::Tools;
using Maths::Point2D;
using Models::Circle;

TEST(Geometry, PointAndVectorOperators) {
    Point2D a(3, 5), b(1, 1);
    Maths::Vector2D v = a - b;
    EXPECT_EQ(v.X, 2);
    EXPECT_EQ(v.Y, 4);
    Point2D c = b + v * 0.5;
    EXPECT_EQ(c.X, 2);
    EXPECT_EQ(c.Y, 3);
}

TEST(Geometry, CircleRelationsInThePlane) {
    struct Case {
        Circle self, other;
        bool cross, touch, separate;
    } cases[] = {
        // Equal circles on one centre: d = 0 and R - r = 0 touch.
        {Circle({0, 0}, 1), Circle({0, 0}, 1), false, true, false},
        // Overlapping.
        {Circle({0, 0}, 2), Circle({3, 0}, 2), true, false, false},
        // Touching from outside.
        {Circle({0, 0}, 1), Circle({2, 0}, 1), false, true, false},
        // Far apart.
        {Circle({0, 0}, 1), Circle({5, 0}, 1), false, false, true},
        // Small inside large: the signed difference makes the test one-sided.
        {Circle({0, 0}, 5), Circle({1, 0}, 1), true, false, false},
        {Circle({1, 0}, 1), Circle({0, 0}, 5), false, false, true},
        // A radius of 0 is allowed.
        {Circle({0, 0}, 0), Circle({0, 0}, 0), false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.self.Radius() << " vs " << c.other.Radius());
        EXPECT_EQ(c.self.IsCrossWith(c.other), c.cross);
        EXPECT_EQ(c.self.IsIntersectWith(c.other), c.touch);
        EXPECT_EQ(c.self.IsSeparateWith(c.other), c.separate);
    }
}

TEST(Geometry, NegativeRadiusIsRefused) {
    try {
        Circle({0, 0}, -0.5);
        FAIL() << "accepted a negative radius";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "radius");
        EXPECT_NE(std::string(e.what()).find("半径不能为负数"), std::string::npos);
    }
}

TEST(Geometry, SphereDistanceAndRelations) {
    auto earth = Models::Sphere::Earth();
    EXPECT_DOUBLE_EQ(earth.Radius(), 6371.393);
    double d = earth.GetDistance(0, 0, 0, 1);
    EXPECT_NEAR(d, 111.20, 0.005);
    EXPECT_DOUBLE_EQ(d, 2 * 6371.393 * std::asin(std::sin(M_PI / 360)));
    EXPECT_DOUBLE_EQ(earth.GetDistance(10, 20, 10, 20), 0);

    Circle big({0, 0}, 200), small({0, 0.5}, 10), far({0, 10}, 10);
    // On the sphere the signed difference is c1's radius minus c2's: the reverse of the plane's.
    EXPECT_FALSE(earth.IsCrossWith(big, small));
    EXPECT_TRUE(earth.IsCrossWith(small, big));
    EXPECT_TRUE(earth.IsSeparateWith(big, far));
    Circle touching({0, 1}, d - 100);
    EXPECT_TRUE(earth.IsIntersectWith(Circle({0, 0}, 100), touching));
}

TEST(Geometry, CoordinateConversions) {
    double lon, lat;
    // The range edge: 73.33 is inside and shifted, 73.3299 outside and unchanged.
    Maths::CoordinateConvert::WGS84ToGCJ02(73.33, 35, lon, lat);
    EXPECT_NE(lon, 73.33);
    EXPECT_NE(lat, 35);
    Maths::CoordinateConvert::WGS84ToGCJ02(73.3299, 35, lon, lat);
    EXPECT_EQ(lon, 73.3299);
    EXPECT_EQ(lat, 35);
    Maths::CoordinateConvert::GCJ02ToWGS84(73.3299, 35, lon, lat);
    EXPECT_EQ(lon, 73.3299);

    struct Edge {
        double lon, lat;
        bool out;
    } edges[] = {{100, 53.33, false},  {100, 53.3301, true}, {135.05, 30, false},
                 {135.0501, 30, true}, {100, 3.51, false},   {100, 3.5099, true}};
    for (const auto& e : edges)
        EXPECT_EQ(Maths::CoordinateConvert::OutOfChina(e.lon, e.lat), e.out) << e.lon << "," << e.lat;

    // Beijing: the shift is a few hundred metres and the one-step inverse comes back within metres.
    const double wLon = 116.391, wLat = 39.907;
    double gLon, gLat, back1, back2;
    Maths::CoordinateConvert::WGS84ToGCJ02(wLon, wLat, gLon, gLat);
    EXPECT_NEAR(gLon - wLon, 0.0062, 0.0005);
    EXPECT_NEAR(gLat - wLat, 0.0014, 0.0005);
    Maths::CoordinateConvert::GCJ02ToWGS84(gLon, gLat, back1, back2);
    EXPECT_NEAR(back1, wLon, 2e-5);
    EXPECT_NEAR(back2, wLat, 2e-5);

    double bLon, bLat;
    Maths::CoordinateConvert::GCJ02ToBD09(gLon, gLat, bLon, bLat);
    EXPECT_NEAR(bLon - gLon, 0.0065, 0.002);
    EXPECT_NEAR(bLat - gLat, 0.006, 0.002);
    Maths::CoordinateConvert::BD09ToGCJ02(bLon, bLat, back1, back2);
    EXPECT_NEAR(back1, gLon, 1e-5);
    EXPECT_NEAR(back2, gLat, 1e-5);
    // BD-09 applies no range test.
    Maths::CoordinateConvert::GCJ02ToBD09(0, 0, bLon, bLat);
    EXPECT_NEAR(bLon, 0.0065, 1e-9);
}

TEST(Geometry, RadarPointsAndArea) {
    std::vector<double> data{1, 1, 1, 1};
    Maths::RadarChart chart(data, 0);
    auto pts = chart.GetPoints();
    ASSERT_EQ(pts.size(), 4u);
    const Point2D expected[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(pts[i].X, expected[i].X, 1e-12);
        EXPECT_NEAR(pts[i].Y, expected[i].Y, 1e-12);
    }
    EXPECT_NEAR(Maths::RadarChartEngine::ComputeArea(pts), 2, 1e-12);
    EXPECT_EQ(Maths::RadarChartEngine::ComputeArea({}), 0);
    // The list is held: a change shows in the next points.
    data[0] = 2;
    EXPECT_NEAR(chart.GetPoints()[0].X, 2, 1e-12);
}

TEST(Geometry, RadarIntersection) {
    using Maths::RadarChart, Maths::RadarChartEngine;
    std::vector<double> a{1, 2, 1}, b{2, 1, 1};
    RadarChart first(a, 0), second(b, 0);
    auto r = RadarChartEngine::ComputeIntersection(first, second);
    ASSERT_EQ(r.size(), 6u);
    auto pa = first.GetPoints(), pb = second.GetPoints();
    auto near = [](Point2D p, Point2D q) { return std::abs(p.X - q.X) < 1e-9 && std::abs(p.Y - q.Y) < 1e-9; };
    EXPECT_TRUE(near(r[0], pa[0]));
    EXPECT_TRUE(near(r[2], pb[1]));
    EXPECT_TRUE(near(r[3], pa[2]));
    EXPECT_TRUE(near(r[4], pa[2]));
    EXPECT_TRUE(near(r[5], pa[2]));
    // The true crossing of edge 0-1 lies on both edges: at equal radius along the bisector.
    EXPECT_NEAR(std::atan2(r[1].Y, r[1].X), M_PI / 3, 1e-9);

    // An edge with equal values at both ends is parallel: no non-finite point is inserted.
    std::vector<double> c{1, 1, 2}, d{1, 1, 1};
    auto par = RadarChartEngine::ComputeIntersection(RadarChart(c, 0), RadarChart(d, 0));
    for (const auto& p : par) {
        EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
    }
    EXPECT_GE(par.size(), 3u);

    std::vector<double> empty;
    EXPECT_TRUE(RadarChartEngine::ComputeIntersection(RadarChart(empty, 0), RadarChart(empty, 0)).empty());
}

TEST(Geometry, RadarIntersectionRefusesMismatchedCharts) {
    using Maths::RadarChart, Maths::RadarChartEngine;
    std::vector<double> three{1, 2, 3}, two{1, 2};
    RadarChart a(three, 0), b(two, 0), rotated(three, 1e-5), nearly(three, 5e-7);
    EXPECT_THROW(RadarChartEngine::ComputeIntersection(a, b), ArgumentException);
    EXPECT_THROW(RadarChartEngine::ComputeIntersection(a, rotated), ArgumentException);
    EXPECT_THROW(RadarChartEngine::ComputeIntersection(nullptr, &a), ArgumentException);
    EXPECT_NO_THROW(RadarChartEngine::ComputeIntersection(a, nearly));
    // Identical charts: every edge is parallel to its twin, so only the axis points remain.
    EXPECT_EQ(RadarChartEngine::ComputeIntersection(a, a).size(), 3u);
}
