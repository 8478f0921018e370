#include "model/camera.h"
#include "model/project.h"
#include "model/speakers.h"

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

// Who moves their mouth when: face 0 on the left, face 1 on the right.
struct Talk {
    double start, end;
    int face;
};

// Two faces at 0.2 (a little larger) and 0.8, sampled at 5 per second
// from 0 to `until`, with the mouth measure the analysis gives: large and
// uneven while that face talks, small otherwise. A face is not found while
// `hidden` says so.
std::vector<FaceSample> conversation(double until, const std::vector<Talk>& talks, const std::vector<Talk>& hidden = {}) {
    auto during = [](const std::vector<Talk>& stretches, int f, double t) {
        return std::any_of(stretches.begin(), stretches.end(),
                           [&](const Talk& s) { return s.face == f && t >= s.start && t < s.end; });
    };
    auto samples = sampled(until, [](double) { return std::vector<FaceBox>{face(0.2, 0.09), face(0.8, 0.08)}; });
    for (std::size_t i = 0; i < samples.size(); ++i) {
        for (int f = 0; f < 2; ++f)
            samples[i].faces[static_cast<std::size_t>(f)].mouth =
                i == 0 ? -1 : during(talks, f, samples[i].time) ? (i % 3 ? 0.22 : 0.06) : 0.02 + wobble(samples[i].time, 0.01);
        for (int f = 1; f >= 0; --f)
            if (during(hidden, f, samples[i].time)) samples[i].faces.erase(samples[i].faces.begin() + f);
    }
    return samples;
}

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
        if (std::abs(a) > onePixel && std::abs(b) > onePixel) {
            ASSERT_GT(a * b, 0) << "frame " << n;
        }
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
    CameraShot two{4, 5, 0.5, {0.2}};
    two.faces = {CameraFace{{0.2}, {0.1}}, CameraFace{{0.8}, {0.01}}};
    EXPECT_EQ(Camera::label(two), "0:04.0\u20130:05.0  followed, 2 faces");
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

// In a shot with two faces the crop goes to whoever speaks: each speaker is
// linked to the face whose mouth moves in their turns, and the crop cuts
// (on the turn's first frame, nothing between) to that face. A reply
// shorter than a second, a voice from outside the picture and no speech at
// all leave it where it is; a face the detector misses for a while is
// followed as one.
TEST(CameraTurns, CutsToWhoeverSpeaks) {
    struct Probe {
        double t, centre;
    };
    struct Case {
        const char* name;
        std::vector<Talk> mouths;
        std::vector<SpeakerTurn> turns;
        std::vector<Probe> probes;
        std::vector<Talk> hidden = {};
    } cases[] = {
        {"turns in alternation, a pause between",
         {{0, 3.5, 1}, {4.2, 8, 0}, {8, 12, 1}},
         {{0, 3.5, 0}, {4.2, 8, 1}, {8, 12, 0}},
         {{0, 0.8}, {2, 0.8}, {4.1, 0.8}, {4.2 - 1 / 30.0, 0.8}, {4.2, 0.2}, {6, 0.2}, {8 - 1 / 30.0, 0.2}, {8, 0.8}, {11.9, 0.8}}},
        {"a short reply keeps the crop",
         {{0, 5, 1}, {5, 5.6, 0}, {5.6, 8, 1}, {8, 12, 0}},
         {{0, 5, 0}, {5, 5.6, 1}, {5.6, 8, 0}, {8, 12, 1}},
         {{5.3, 0.8}, {7, 0.8}, {9, 0.2}}},
        {"a voice from outside the picture",
         {{0, 4, 1}, {8, 12, 0}},
         {{0, 4, 0}, {4, 8, 2}, {8, 12, 1}},
         {{2, 0.8}, {6, 0.8}, {10, 0.2}}},
        {"the first to speak is framed from the start",
         {{1, 6, 0}, {6, 12, 1}},
         {{1, 6, 0}, {6, 12, 1}},
         {{0, 0.2}, {3, 0.2}, {9, 0.8}}},
        {"no speech: the larger face, as with one subject", {}, {}, {{1, 0.2}, {11, 0.2}}},
        {"one speaker all through: the face that talks", {{0, 12, 1}}, {{0, 12, 0}}, {{1, 0.8}, {11, 0.8}}},
        {"overlapping and damaged turns",
         {{0, 6, 1}, {6, 12, 0}},
         {{0, 6, 0}, {std::nan(""), 3, 1}, {2, 1, 1}, {5.8, 12, 1}, {7, 9, -1}, {10, 10.5, 2000000000}},
         {{3, 0.8}, {5.8, 0.2}, {9, 0.2}}},
        {"a face missed for two seconds is still one face",
         {{0, 4, 1}, {4, 12, 0}},
         {{0, 4, 0}, {4, 12, 1}},
         {{2, 0.8}, {4.5, 0.2}, {6, 0.2}, {10, 0.2}},
         {{5, 7, 0}}},
    };
    for (const auto& c : cases) {
        const CameraPath found = following(Camera::plan(conversation(12, c.mouths, c.hidden), {}, 0, 12));
        ASSERT_EQ(found.shots.size(), 1u);
        ASSERT_EQ(found.shots[0].faces.size(), 2u) << c.name;
        const CameraPath path = Camera::forTurns(found, c.turns);
        for (const auto& p : c.probes) EXPECT_NEAR(Camera::centreAt(path, p.t), p.centre, 0.01) << c.name << " at " << p.t;
        // Every placement is held a second at least, and the crop never pans between them.
        const auto f = frames(path, 12);
        double held = 0;
        for (std::size_t i = 1; i < f.size(); ++i) {
            if (std::abs(f[i] - f[i - 1]) < 1e-6) continue;
            EXPECT_GT(std::abs(f[i] - f[i - 1]), 0.5) << c.name << ": a pan at " << i / 30.0;
            EXPECT_GE(i / 30.0 - held, 1.0 - 1e-6) << c.name << " at " << i / 30.0;
            held = i / 30.0;
        }
    }
}

// The turns change nothing where there is nothing to choose or the user
// chose: a shot of one face, a shot placed by hand, a path switched off.
TEST(CameraTurns, LeavesOneFaceAndHandPlacements) {
    const std::vector<SpeakerTurn> turns{{0, 3, 0}, {3, 6, 1}};
    const CameraPath one =
        following(Camera::plan(sampled(6, [](double) { return std::vector<FaceBox>{face(0.3)}; }), {}, 0, 6));
    EXPECT_TRUE(one.shots[0].faces.empty());
    EXPECT_EQ(Camera::forTurns(one, turns), one);

    CameraPath placed = following(Camera::plan(conversation(6, {{0, 3, 1}, {3, 6, 0}}), {}, 0, 6));
    EXPECT_NEAR(Camera::centreAt(Camera::forTurns(placed, turns), 1), 0.8, 0.01);
    placed.shots[0].manual = 0.45;
    for (double t : {1.0, 4.0}) EXPECT_DOUBLE_EQ(Camera::centreAt(Camera::forTurns(placed, turns), t), 0.45);
    placed.follow = false;
    EXPECT_DOUBLE_EQ(Camera::centreAt(Camera::forTurns(placed, turns), 1), 0.5);
}

// The faces of a shot go into the file only where a shot has them, so a
// path of single faces is written as before; they round-trip, and a
// damaged face is left out (one left alone is no choice).
TEST(CameraTurns, FacesInTheFile) {
    Project p;
    p.camera = following(Camera::plan(sampled(3, [](double) { return std::vector<FaceBox>{face(0.3)}; }), {}, 0, 3));
    EXPECT_FALSE(toJson(p.camera)["shots"][0].contains("faces"));
    p.camera = following(Camera::plan(conversation(3, {{0, 3, 1}}), {1.5}, 0, 3));
    ASSERT_EQ(p.camera.shots[1].faces.size(), 2u);
    EXPECT_EQ(projectFromText(projectFileText(p)).camera, p.camera);

    json j = toJson(p.camera);
    j["shots"][0]["faces"][1]["mouth"][2] = "x";
    const CameraPath read = cameraPathFromJson(j);
    EXPECT_TRUE(read.shots[0].faces.empty());
    EXPECT_EQ(read.shots[1], p.camera.shots[1]);
}
