#include "video/faces.h"

#include "fixtures/videos.h"
#include "model/project.h"
#include "render/scene.h"
#include "support/process.h"
#include "video/preview_media.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orvana;
using namespace orvana::VideoPipeline;
namespace fs = std::filesystem;

using orvana::testing::faceClip;
using orvana::testing::facePhoto;

// The detector finds the real face where it is, across a shot change that
// is placed on its exact picture, and also in a phone video stored on its
// side; a clip without faces gives a centred path.
TEST(Faces, FindsAFaceAndTheShotChange) {
    if (!fs::exists(facePhoto)) GTEST_SKIP() << "python3-skimage's data is not installed";
    // Face at 60…190 (centre 0.195) for 2 s, then on a brown background at 450…580 (0.8).
    const auto clip = orvana::testing::video(faceClip(4, "60+390*gte(t,2)", "drawbox=c=brown:t=fill:enable='gte(t,2)'"));
    const FaceAnalysis a = analyseFaces(clip, 0, 4, {});
    ASSERT_EQ(a.shotChanges.size(), 1u);
    EXPECT_NEAR(a.shotChanges[0], 2.0, 1.0 / 30 + 1e-6);
    EXPECT_DOUBLE_EQ(a.analysedUntil, 4);
    int found = 0;
    for (const auto& s : a.samples) {
        if (s.faces.empty()) continue;
        ++found;
        EXPECT_NEAR(s.faces[0].centreX(), s.time < 2 ? 0.195 : 0.8, 0.05) << s.time;
    }
    EXPECT_GE(found, static_cast<int>(a.samples.size()) - 1) << "of " << a.samples.size();
    const CameraPath path{true, cameraShots(a)};
    ASSERT_EQ(path.shots.size(), 2u);
    EXPECT_NEAR(Camera::centreAt(path, 1), 0.195, 0.05);
    EXPECT_NEAR(Camera::centreAt(path, 3), 0.8, 0.05);

    // Stored a quarter turn anticlockwise, shown upright by its display matrix.
    const auto phone = orvana::testing::video(faceClip(1, "250", "", 90));
    const FaceAnalysis upright = analyseFaces(phone, 0, 1, {});
    ASSERT_FALSE(upright.samples.empty());
    ASSERT_FALSE(upright.samples[0].faces.empty()) << "looked for upright";

    const FaceAnalysis none = analyseFaces(orvana::testing::video({.seconds = 1}), 0, 1, {});
    for (const auto& shot : cameraShots(none)) EXPECT_TRUE(shot.centres.empty());
}

// An analysis stopped half way, or a file damaged half way, keeps what it
// found before; the rest of the path is left to the centre.
TEST(Faces, StoppedOrDamagedKeepsWhatWasFound) {
    if (!fs::exists(facePhoto)) GTEST_SKIP() << "python3-skimage's data is not installed";
    const auto clip = orvana::testing::video(faceClip(4, "100"));
    std::stop_source stop;
    const FaceAnalysis stopped = analyseFaces(clip, 0, 4, stop.get_token(), [&](double f) {
        if (f >= 0.5) stop.request_stop();
    });
    EXPECT_GE(stopped.analysedUntil, 1.9);
    EXPECT_LT(stopped.analysedUntil, 3);
    const CameraPath path{true, cameraShots(stopped)};
    EXPECT_NEAR(Camera::centreAt(path, 1), 165.0 / 640, 0.05);
    EXPECT_DOUBLE_EQ(Camera::centreAt(path, 3.5), 0.5);

    // The middle of the file overwritten with noise.
    const fs::path damaged = orvana::testing::fixtureFolder() / "damaged-face.mp4";
    fs::copy_file(clip, damaged, fs::copy_options::overwrite_existing);
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = fs::file_size(damaged);
        f.seekp(static_cast<std::streamoff>(size / 2));
        for (int i = 0; i < 4000; ++i) f.put(static_cast<char>((i * 7919) & 0xff));
    }
    const FaceAnalysis a = analyseFaces(damaged, 0, 4, {});
    ASSERT_FALSE(a.samples.empty());
    EXPECT_FALSE(a.samples.front().faces.empty());
    for (const auto& shot : cameraShots(a))
        for (double c : shot.centres) EXPECT_TRUE(c >= 0 && c <= 1);
}

// Read from the preview copy, the search finds what it finds in the video:
// the shot change at the same moment even where the pictures start after
// the sound (the copy's own container then starts later than the
// video's); and a copy damaged since it was made leaves the search to the
// video itself.
TEST(Faces, TheCopyGivesWhatTheVideoGives) {
    if (!fs::exists(facePhoto)) GTEST_SKIP() << "python3-skimage's data is not installed";
    // Face at 0.195 until the brown shot at 1.5 s of the pictures, then at
    // 0.8; the pictures start 0.5 s into the sound, so the shot at 2.0 s.
    auto spec = faceClip(3, "60+390*gte(t,1.5)", "drawbox=c=brown:t=fill:enable='gte(t,1.5)'");
    spec.audio = true;
    spec.videoDelay = 0.5;
    const auto clip = orvana::testing::video(spec);
    orvana::testing::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "copy";
    PreviewMedia::make(clip, folder);
    const fs::path copy = PreviewMedia::file(folder);

    const FaceAnalysis fromVideo = analyseFaces(clip, 0, 3.5, {});
    ASSERT_EQ(fromVideo.shotChanges.size(), 1u);
    EXPECT_NEAR(fromVideo.shotChanges[0], 2.0, 1.0 / 30 + 1e-6);

    auto expectSame = [&](const FaceAnalysis& a) {
        ASSERT_EQ(a.shotChanges.size(), 1u);
        EXPECT_NEAR(a.shotChanges[0], fromVideo.shotChanges[0], 1e-3);
        const CameraPath path{true, cameraShots(a)};
        EXPECT_NEAR(Camera::centreAt(path, 1.2), 0.195, 0.05);
        EXPECT_NEAR(Camera::centreAt(path, 3), 0.8, 0.05);
    };
    {
        SCOPED_TRACE("from the copy");
        expectSame(analyseFaces(clip, copy, 0, 3.5, {}));
    }
    {
        SCOPED_TRACE("from a copy that cannot be read");
        const auto size = fs::file_size(copy);
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << std::string(size, 'x');
        expectSame(analyseFaces(clip, copy, 0, 3.5, {}));
    }
}

// Two people in a wide shot take turns, each mouth opening and closing
// while its owner speaks, and the lines say who speaks when: the crop the
// preview and the export share is on the speaking face, cutting at each
// turn. A shot of one face is framed as before whatever the lines say, and
// a placement by hand wins.
TEST(Faces, TheCropGoesToWhoeverSpeaks) {
    if (!fs::exists(facePhoto)) GTEST_SKIP() << "python3-skimage's data is not installed";
    constexpr double left = 0.145, right = 0.815;  // the faces' centres
    // The left one speaks 0–3 s and 6–9 s, the right one 3–6 s.
    const auto clip = orvana::testing::video(orvana::testing::twoFaceClip(
        9, "not(between(t,3,6))*lt(mod(t,0.3),0.15)", "between(t,3,6)*lt(mod(t,0.3),0.15)"));
    const FaceAnalysis a = analyseFaces(clip, 0, 9, {});
    Project project;
    project.trimEnd = project.duration = 9;
    project.fill = FillMode::fill;
    project.camera = CameraPath{true, cameraShots(a)};
    ASSERT_EQ(project.camera.shots.size(), 1u);
    ASSERT_EQ(project.camera.shots[0].faces.size(), 2u);
    auto line = [](double from, double to, int speaker) {
        CaptionLine l;
        for (double t = from + 0.1; t + 0.4 <= to; t += 0.5) l.words.push_back({Uuid::random(), "word", t, t + 0.4});
        l.speaker = speaker;
        return l;
    };
    project.speakers = Speakers::defaults(2);
    project.lines = {line(0, 3, 0), line(3, 6, 1), line(6, 9, 0)};
    auto framed = [](const Project& p, double t) { return Camera::centreAt(RenderScene(p).camera, t - p.trimStart); };
    EXPECT_NEAR(framed(project, 0.5), left, 0.03) << "the first to speak framed from the start";
    for (double t : {1.5, 2.9, 7.0, 8.5}) EXPECT_NEAR(framed(project, t), left, 0.03) << t;
    for (double t : {3.2, 4.5, 5.9}) EXPECT_NEAR(framed(project, t), right, 0.03) << t;
    EXPECT_GT(std::abs(framed(project, 3.1) - framed(project, 3.1 - 1 / 30.0)), 0.5) << "a cut, not a pan";

    // Lines given to the other speaker: the crop follows the lines, from
    // the same analysis.
    Project swapped = project;
    for (auto& l : swapped.lines) l.speaker = 1 - *l.speaker;
    EXPECT_NEAR(framed(swapped, 4.5), right, 0.03);
    // Lines without speakers: one subject for the shot, as before.
    Project nobody = project;
    for (auto& l : nobody.lines) l.speaker.reset();
    EXPECT_NEAR(framed(nobody, 1.5), framed(nobody, 4.5), 1e-3);

    Project placed = project;
    placed.camera.shots[0].manual = 0.4;
    for (double t : {1.5, 4.5}) EXPECT_DOUBLE_EQ(framed(placed, t), 0.4);

    const FaceAnalysis one = analyseFaces(orvana::testing::video(faceClip(3, "100")), 0, 3, {});
    Project single = project;
    single.camera = CameraPath{true, cameraShots(one)};
    EXPECT_TRUE(single.camera.shots[0].faces.empty());
    EXPECT_EQ(RenderScene(single).camera, single.camera);
}
