#include "model/camera.h"
#include "model/project.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>

using namespace orvana;
using nlohmann::json;

namespace {

// A 16:9 source cropped to 9:16 shows 9/16 ÷ 16/9 of its width.
constexpr double verticalView = (9.0 / 16) / (16.0 / 9);
// One pixel of a 1920×1080 source filled into a 1080×1920 canvas, as a
// fraction of the source width (the picture is 3413 pixels wide there).
constexpr double onePixel = 1080.0 / 1920 * 1080 / 1920 / 1080;

FaceBox face(double centreX, double width = 0.08, double centreY = 0.4) {
    return FaceBox{centreX - width / 2, centreY - width, width, width * 16 / 9};
}

// Samples at 5 per second from 0 to `until`, as the analysis takes them;
// `at` gives the faces of the picture at t.
std::vector<FaceSample> sampled(double until, const std::function<std::vector<FaceBox>(double)>& at) {
    std::vector<FaceSample> out;
    for (int i = 0; i * 0.2 <= until + 1e-9; ++i) out.push_back({i * 0.2, at(i * 0.2)});
    return out;
}

// The crop's centre at every output frame (30 per second) of 0…until.
std::vector<double> frames(const CameraPath& path, double until) {
    std::vector<double> out;
    for (int n = 0; n / 30.0 <= until + 1e-9; ++n) out.push_back(Camera::centreAt(path, n / 30.0));
    return out;
}

CameraPath following(std::vector<CameraShot> shots) { return CameraPath{true, std::move(shots)}; }

// Deterministic small wobble, as a detector's boxes have.
double wobble(double t, double amount) { return amount * std::sin(t * 37.0) * std::cos(t * 11.0); }

}  // namespace

// A face walks from the left third to the right third and back; the crop
// keeps it in the middle third of a vertical picture, and still faces
// (with the detector's wobble) leave the crop still.
TEST(CameraPlan, FollowsAWalkAndHoldsStill) {
    // Still 0–2 s at 1/6, walk to 5/6 by 6 s, still until 8, back by 12, still until 14.
    auto x = [](double t) {
        if (t < 2) return 1.0 / 6;
        if (t < 6) return 1.0 / 6 + (t - 2) / 4 * (4.0 / 6);
        if (t < 8) return 5.0 / 6;
        if (t < 12) return 5.0 / 6 - (t - 8) / 4 * (4.0 / 6);
        return 1.0 / 6;
    };
    auto samples = sampled(14, [&](double t) { return std::vector<FaceBox>{face(x(t) + wobble(t, 0.006))}; });
    const CameraPath path = following(Camera::plan(samples, {}, 0, 14));
    ASSERT_EQ(path.shots.size(), 1u);
    const auto crop = frames(path, 14);

    int inside = 0;
    for (std::size_t n = 0; n < crop.size(); ++n) {
        // Where the face stands in the output, 0…1 across it; the crop
        // cannot look past the picture's edges.
        const double c = std::clamp(crop[n], verticalView / 2, 1 - verticalView / 2);
        const double across = (x(n / 30.0) - (c - verticalView / 2)) / verticalView;
        if (across >= 1.0 / 3 && across <= 2.0 / 3) ++inside;
    }
    EXPECT_GE(inside, 0.95 * static_cast<double>(crop.size())) << inside << " of " << crop.size();

    struct {
        double from, to;
    } still[] = {{0.3, 2.0}, {7.3, 8.0}, {13.0, 14.0}};
    for (auto s : still)
        for (int n = static_cast<int>(s.from * 30); n + 1 <= static_cast<int>(s.to * 30); ++n)
            ASSERT_LE(std::abs(crop[n + 1] - crop[n]), onePixel) << "frame " << n;
    // Never shaking: the crop's speed never flips sign frame to frame.
    for (std::size_t n = 2; n < crop.size(); ++n) {
        const double a = crop[n - 1] - crop[n - 2], b = crop[n] - crop[n - 1];
        if (std::abs(a) > onePixel && std::abs(b) > onePixel) ASSERT_GT(a * b, 0) << "frame " << n;
    }
}

// At a shot change the crop cuts with the picture: the frame before is on
// the old face, the frame after on the new one, with nothing between.
TEST(CameraPlan, CutsAtAShotChange) {
    auto samples = sampled(6, [](double t) { return std::vector<FaceBox>{face(t < 3 ? 0.2 : 0.8)}; });
    const CameraPath path = following(Camera::plan(samples, {3.0}, 0, 6));
    ASSERT_EQ(path.shots.size(), 2u);
    EXPECT_NEAR(Camera::centreAt(path, 3 - 1 / 30.0), 0.2, 1e-3);
    EXPECT_NEAR(Camera::centreAt(path, 3.0), 0.8, 1e-3);
    EXPECT_NEAR(Camera::centreAt(path, 0), 0.2, 1e-3) << "a shot starts on its face";
}

// With several faces, the one largest and most steadily present is framed
// for the whole shot; others coming, going or briefly larger do not move it.
TEST(CameraPlan, KeepsOneSubjectPerShot) {
    struct Case {
        const char* name;
        std::function<std::vector<FaceBox>(double)> faces;
        double subject;
    } cases[] = {
        {"two at a table, the nearer larger",
         [](double t) { return std::vector<FaceBox>{face(0.7, 0.06 + wobble(t, 0.01)), face(0.3, 0.09)}; }, 0.3},
        {"the speaker missed now and then",
         [](double t) {
             std::vector<FaceBox> f{face(0.75, 0.05)};
             if (std::fmod(t, 1.0) > 0.3) f.push_back(face(0.25, 0.1));
             return f;
         },
         0.25},
        {"someone larger passes through once",
         [](double t) {
             std::vector<FaceBox> f{face(0.3, 0.08)};
             if (std::abs(t - 2.0) < 0.1) f.push_back(face(0.8, 0.3));
             return f;
         },
         0.3},
        {"a hundred faces, one much larger",
         [](double) {
             std::vector<FaceBox> f;
             for (int i = 0; i < 100; ++i) f.push_back(face(0.05 + 0.009 * i, 0.02, 0.1 + 0.008 * i));
             f.push_back(face(0.6, 0.15));
             return f;
         },
         0.6},
    };
    for (const auto& c : cases) {
        const CameraPath path = following(Camera::plan(sampled(5, c.faces), {}, 0, 5));
        for (double v : frames(path, 5)) ASSERT_NEAR(v, c.subject, 0.03) << c.name;
    }
}

// What cannot be followed is centred: no faces, a time not analysed (the
// analysis stopped half way), the path switched off, damaged detections.
TEST(CameraPlan, CentresWhatItCannotFollow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto none = Camera::plan(sampled(4, [](double) { return std::vector<FaceBox>{}; }), {}, 0, 4);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].centres.empty());
    EXPECT_DOUBLE_EQ(Camera::centreAt(following(none), 2), 0.5);

    auto half = following(Camera::plan(sampled(5, [](double) { return std::vector<FaceBox>{face(0.8)}; }), {}, 0, 5));
    EXPECT_NEAR(Camera::centreAt(half, 4.9), 0.8, 1e-3);
    EXPECT_DOUBLE_EQ(Camera::centreAt(half, 7), 0.5) << "after what was analysed";
    EXPECT_DOUBLE_EQ(Camera::centreAt(half, -1), 0.5);
    EXPECT_DOUBLE_EQ(Camera::centreAt(half, nan), 0.5);
    half.follow = false;
    EXPECT_DOUBLE_EQ(Camera::centreAt(half, 4.9), 0.5) << "switched off";

    auto damaged = Camera::plan(
        // Not numbers, no area, or centred outside the picture: left out.
        sampled(3, [&](double t) { return std::vector<FaceBox>{{nan, 0.2, 0.1, 0.1}, {0.5, 0.2, -1, 0.1},
                                                                {0.95, 0.2, 0.2, 0.1}, face(0.4 + wobble(t, 0.001))}; }),
        {nan, -3, 99}, 0, 3);
    ASSERT_EQ(damaged.size(), 1u);
    for (double v : damaged[0].centres) ASSERT_NEAR(v, 0.4, 0.01);
    EXPECT_TRUE(Camera::plan({}, {}, 2, 2).empty());
    EXPECT_TRUE(Camera::plan({}, {}, 0, nan).empty());

    // A face at the very edge is followed there; the renderer keeps the crop inside the picture.
    auto edge = following(Camera::plan(sampled(2, [](double) { return std::vector<FaceBox>{face(0.98, 0.04)}; }), {}, 0, 2));
    EXPECT_NEAR(Camera::centreAt(edge, 1), 0.98, 1e-3);
}

// A new search replaces the shots of its stretch only, and a placement by
// hand stays with the found shot that starts where its own shot started.
TEST(CameraPath, FoundShotsKeepThePlacementsByHand) {
    auto shot = [](double a, double b, std::optional<double> manual = std::nullopt) {
        CameraShot s;
        s.start = a;
        s.end = b;
        s.manual = manual;
        return s;
    };
    const CameraPath old = following({shot(0, 2, 0.3), shot(2, 5, 0.7), shot(5, 8, 0.2), shot(8, 9, 0.9)});
    // Found for 2…8: the shot at 2 keeps 0.7; the one at 5 is now at 5.5,
    // so its placement goes; 0…2 and 8…9 are outside and stay as they were.
    const auto out = Camera::withFound(old, {shot(2.0004, 5.5), shot(5.5, 8)}, 2, 8);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], old.shots[0]);
    EXPECT_EQ(out[1].manual, 0.7);
    EXPECT_EQ(out[2].manual, std::nullopt);
    EXPECT_EQ(out[3], old.shots[3]);
}

// The user's placement wins for its shot only; the lookup goes straight
// between stored points.
TEST(CameraPath, ManualPlacementAndLookup) {
    CameraPath path = following({CameraShot{0, 2, 0.5, {0.2, 0.4, 0.4}}, CameraShot{2, 4, 0.5, {0.7}, 0.1}});
    struct {
        double t, centre;
    } cases[] = {{0, 0.2}, {0.25, 0.3}, {0.5, 0.4}, {1.9, 0.4}, {2, 0.1}, {3.5, 0.1}, {4, 0.1}, {4.1, 0.5}};
    for (auto c : cases) EXPECT_NEAR(Camera::centreAt(path, c.t), c.centre, 1e-12) << c.t;
    EXPECT_EQ(Camera::shifted(path, -1).shots[1].start, 1);
    EXPECT_EQ(Camera::label(path.shots[0]), "0:00.0\u20130:02.0  followed");
    EXPECT_EQ(Camera::label(path.shots[1]), "0:02.0\u20130:04.0  placed at 10 %");
    EXPECT_EQ(Camera::label(CameraShot{4, 5}), "0:04.0\u20130:05.0  centred");
}

// Old files have no path and stay as they were; a path round-trips and a
// damaged one is read as far as it can be.
TEST(CameraPath, ProjectFileForgiving) {
    Project p;
    EXPECT_FALSE(p.camera.follow);
    EXPECT_FALSE(toJson(p).contains("camera")) << "a project without a path writes as before";
    json old = toJson(p);
    EXPECT_EQ(projectFromJson(old).camera, CameraPath{});

    p.camera = following(Camera::plan(sampled(3, [](double) { return std::vector<FaceBox>{face(0.3)}; }), {1.5}, 0, 3));
    p.camera.shots[1].manual = 0.65;
    EXPECT_EQ(projectFromText(projectFileText(p)).camera, p.camera);
    p.camera = CameraPath{true, {}};
    EXPECT_EQ(projectFromJson(toJson(p)).camera, p.camera) << "switched on without shots is kept";

    struct {
        const char* name;
        json value;
        CameraPath read;
    } cases[] = {
        {"not an object", json::array({1, 2}), {}},
        {"no shots", json{{"follow", true}}, {true, {}}},
        {"follow not a bool", json{{"follow", "yes"}, {"shots", json::array()}}, {}},
        {"damaged shots left out",
         json{{"follow", true},
              {"shots", json::array({json{{"start", 0}, {"end", 1}, {"step", 0.5}, {"centres", {0.1, 2.0}}},
                                     json{{"start", 0.5}, {"end", 2}},  // overlaps
                                     json{{"start", 3}, {"end", 3}},    // empty
                                     "shot",
                                     json{{"start", 4}, {"end", 5}, {"centres", {0.3, "x"}}, {"manual", -2}},
                                     json{{"start", 6}, {"end", 7}, {"step", 0}, {"centres", {0.4}}}})}},
         {true,
          {CameraShot{0, 1, 0.5, {0.1, 1.0}}, CameraShot{4, 5, 0.1, {}, 0.0}, CameraShot{6, 7, 0.1, {0.4}}}}},
    };
    for (const auto& c : cases) {
        json j = toJson(Project{});
        j["camera"] = c.value;
        EXPECT_EQ(projectFromJson(j).camera, c.read) << c.name;
    }
}
