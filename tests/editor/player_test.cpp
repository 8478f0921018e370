// The preview player on small generated videos whose picture brightness
// tells the frame number, with a boxed caption whose box colour tells
// which overlay drew it. Runs headless: no audio device, so the wall clock
// drives playing.
#include "editor/preview_player.h"
#include "fixtures/videos.h"
#include "support/words.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace orvana;
using orvana::testing::word;

namespace {

// Frame n of the fixture has luma 16 + 3n all over: grey (3n × 255/219)
// once shown, so the frame on screen can be read from any pixel.
constexpr double frameShadeStep = 3 * 255.0 / 219.0;
constexpr int fps = 30;

VideoPipeline::PreparedVideo numbered(double start = 0, double end = 2) {
    const auto path = orvana::testing::video({.seconds = 2,
                                              .audio = false,
                                              .source = "color=c=black",
                                              .filter = "geq=lum='16+3*N':cb=128:cr=128"});
    return VideoPipeline::prepare(path, start, end);
}

PreviewPlayer::Overlay boxed(RGBA box) {
    RenderScene scene;
    scene.fill = FillMode::fit;
    scene.style = CaptionStyle::preset(StyleKind::boxed);
    scene.style.box = box;
    // Begun before the item, so it is fully in at time 0.
    scene.lines = {CaptionLine{Uuid::random(), {word("HELLO", -1, 10), word("THERE", -1, 10)}}};
    return {scene, {320, 240}, Orientation::up};
}
const RGBA red{1, 0, 0, 1}, green{0, 1, 0, 1};

// The frame on the sink, read back.
struct Shown {
    QImage image;

    explicit Shown(const QVideoSink& sink) {
        QVideoFrame f = sink.videoFrame();
        image = f.toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // The source frame number, from the top-left corner (no caption there).
    [[nodiscard]] int frameNumber() const { return static_cast<int>(std::lround(qGray(image.pixel(4, 4)) / frameShadeStep)); }
    // Pixels of the caption's box colour in the lower half.
    [[nodiscard]] int boxPixels(RGBA c) const {
        int n = 0;
        for (int y = image.height() / 2; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QRgb p = image.pixel(x, y);
                if (std::abs(qRed(p) - c.r * 255) < 12 && std::abs(qGreen(p) - c.g * 255) < 12 &&
                    std::abs(qBlue(p) - c.b * 255) < 12)
                    ++n;
            }
        return n;
    }
};

class PreviewPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        player = std::make_unique<PreviewPlayer>();
        player->setVideoSink(&sink);
    }

    // Loads an item and waits for its first frame.
    void load(const VideoPipeline::PreparedVideo& video, RGBA box = red) {
        QSignalSpy shown(player.get(), &PreviewPlayer::frameShown);
        player->replaceItem(video, boxed(box));
        ASSERT_TRUE(shown.wait(10000));
    }

    // Seeks and waits for the callback; returns what it said.
    bool seekAndWait(double seconds) {
        std::optional<bool> result;
        player->seek(seconds, [&](bool finished) { result = finished; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(false);
    }

    QVideoSink sink;
    std::unique_ptr<PreviewPlayer> player;
};

}  // namespace

TEST_F(PreviewPlayerTest, FramesReachTheSinkWithTheCaptionsOfTheSceneInForce) {
    load(numbered());
    Shown first(sink);
    EXPECT_EQ(first.image.size(), QSize(320, 240));
    EXPECT_EQ(first.frameNumber(), 0);
    EXPECT_GT(first.boxPixels(red), 500);
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_DOUBLE_EQ(player->duration(), 2);
    // A sink attached after the first frame (the window's, made later)
    // shows that frame at once, not black until the next one.
    QVideoSink late;
    player->setVideoSink(&late);
    EXPECT_EQ(Shown(late).frameNumber(), 0);
    EXPECT_GT(Shown(late).boxPixels(red), 500);
    player->setVideoSink(&sink);

    // Playing: frames keep coming, with the caption, in order.
    QSignalSpy shown(player.get(), &PreviewPlayer::frameShown);
    player->play();
    EXPECT_EQ(player->rate(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() >= 10; }, 10000));
    Shown playing(sink);
    EXPECT_GT(playing.frameNumber(), 0);
    EXPECT_GT(playing.boxPixels(red), 500);
    for (int i = 1; i < shown.count(); ++i) EXPECT_GT(shown[i][0].toDouble(), shown[i - 1][0].toDouble());

    // A refresh while playing: later frames use the new overlay.
    player->refresh(boxed(green));
    const auto before = shown.count();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() >= before + 3; }, 10000));
    EXPECT_GT(Shown(sink).boxPixels(green), 500);
    EXPECT_EQ(Shown(sink).boxPixels(red), 0);
}

TEST_F(PreviewPlayerTest, APausedRefreshThenASeekToTheSameTimeRedrawsWithTheNewCaptions) {
    load(numbered());
    ASSERT_TRUE(seekAndWait(1.0));
    EXPECT_EQ(Shown(sink).frameNumber(), 30);
    EXPECT_GT(Shown(sink).boxPixels(red), 500);

    // A refresh alone leaves the paused picture as it is.
    QSignalSpy shown(player.get(), &PreviewPlayer::frameShown);
    player->refresh(boxed(green));
    EXPECT_FALSE(shown.wait(200));

    ASSERT_TRUE(seekAndWait(player->currentTime()));
    Shown redrawn(sink);
    EXPECT_EQ(redrawn.frameNumber(), 30);
    EXPECT_GT(redrawn.boxPixels(green), 500);
    EXPECT_EQ(redrawn.boxPixels(red), 0);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.0);
}

TEST_F(PreviewPlayerTest, ASeekShowsTheFrameOnScreenAtThatTimeNotTheNearestKeyFrame) {
    struct Case {
        double start, target;
        int frame;  // source frame number expected
    };
    // Forward, backward, just before a frame's start, a trimmed item, the
    // ends of the item (clamped).
    const Case cases[] = {
        {0, 0.5, 15}, {0, 1.51, 45}, {0, 0.2, 6}, {0, 1.0 - 0.01, 29}, {0, 1.9, 57},
        {0.5, 0.2, 21}, {0.5, -3, 15}, {0.5, 1.2, 51}, {0, 99, 59},
    };
    double loadedStart = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << " target " << c.target);
        if (c.start != loadedStart) {
            load(numbered(c.start));
            loadedStart = c.start;
        }
        ASSERT_TRUE(seekAndWait(c.target));
        EXPECT_EQ(Shown(sink).frameNumber(), c.frame);
        EXPECT_DOUBLE_EQ(player->currentTime(), std::clamp(c.target, 0.0, player->duration()));
    }
}

TEST_F(PreviewPlayerTest, ASeekIntoAGopWithBFramesShowsExactlyTheFrameAtThatTime) {
    // x264's usual settings with up to three B-frames, some of which no
    // other frame refers to, and a key frame every 2 s (frames 0 and 60).
    const auto path = orvana::testing::video({.seconds = 2.4,
                                              .audio = false,
                                              .source = "color=c=black",
                                              .filter = "geq=lum='16+3*N':cb=128:cr=128",
                                              .encoderOptions = {"-preset", "medium", "-bf", "3", "-g", "60"}});
    load(VideoPipeline::prepare(path, 0, 2.4));
    struct Case {
        double target;
        int frame;
    };
    // Each target lies before the frame shown, so each seek decodes from a
    // key frame: every place in a group of B-frames and its P-frame, the
    // frame just before a key frame, the middle of the second group; last,
    // a short step forward that decodes on from the frame shown.
    const Case cases[] = {
        {2.39, 71}, {2.2, 66}, {1.99, 59}, {1.51, 45}, {1.48, 44}, {1.45, 43},
        {1.42, 42}, {1.39, 41}, {1.35, 40}, {0.52, 15}, {0.04, 1}, {0.7, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target " << c.target);
        ASSERT_TRUE(seekAndWait(c.target));
        EXPECT_EQ(Shown(sink).frameNumber(), c.frame);
    }
}

TEST_F(PreviewPlayerTest, ABurstOfSeeksFinishesOnlyTheLast) {
    load(numbered());
    std::vector<std::optional<bool>> results(5);
    const double targets[] = {0.3, 1.7, 0.9, 1.3, 1.2};
    for (int i = 0; i < 5; ++i) player->seek(targets[i], [&, i](bool finished) { results[i] = finished; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return results[4].has_value(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(results.begin(), results.end(), [](auto& r) { return r.has_value(); }); }, 10000));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(*results[i]) << i;
    EXPECT_TRUE(*results[4]);
    EXPECT_EQ(Shown(sink).frameNumber(), 36);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.2);
}

TEST_F(PreviewPlayerTest, TheEndPausesAndReportsIt) {
    load(numbered(0, 1.5));
    ASSERT_TRUE(seekAndWait(1.2));
    std::vector<double> reports;
    const int token = player->addTimeObserver([&](double t) { reports.push_back(t); });
    EXPECT_EQ(player->timeObserverCount(), 1);
    QSignalSpy ended(player.get(), &PreviewPlayer::reachedEnd);
    QSignalSpy rate(player.get(), &PreviewPlayer::rateChanged);
    player->play();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(rate.count(), 2);  // playing, then paused by the end
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.5);
    // The last frame shown is the last that starts before the end.
    EXPECT_EQ(Shown(sink).frameNumber(), 44);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GE(reports.front(), 1.2);
    EXPECT_LE(reports.back(), 1.5);
    player->removeTimeObserver(token);
    EXPECT_EQ(player->timeObserverCount(), 0);

    // Playing at the end ends again at once.
    player->play();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(player->rate(), 0);
}

TEST_F(PreviewPlayerTest, ATimelinePlaysItsPiecesBackToBackAndSeeksInItsOwnTime) {
    // Frames 15…29 (0.5 s to 1 s) and 45…50 (1.5 s to 1.7 s) are cut.
    const Cuts::Timeline timeline{{{0, 0.5, 0}, {1.0, 1.5, 0.5}, {1.7, 2.0, 1.0}}};
    QSignalSpy first(player.get(), &PreviewPlayer::frameShown);
    player->replaceItem(numbered(), boxed(red), {}, timeline);
    ASSERT_TRUE(first.wait(10000));
    EXPECT_DOUBLE_EQ(player->duration(), 1.3);

    struct Case {
        double output;
        int frame;
    };
    for (const Case c : {Case{0.4, 12}, Case{0.5, 30}, Case{0.6, 33}, Case{0.99, 44}, Case{1.0, 51}, Case{1.29, 59}}) {
        ASSERT_TRUE(seekAndWait(c.output));
        EXPECT_EQ(Shown(sink).frameNumber(), c.frame) << "at " << c.output;
        EXPECT_DOUBLE_EQ(player->currentTime(), c.output);
    }

    // Played from the start: every frame shown is a kept one, at its time
    // on the timeline, and the player runs on over the joins to the end.
    ASSERT_TRUE(seekAndWait(0));
    std::vector<std::pair<double, int>> shown;  // timeline seconds, frame number
    QObject::connect(player.get(), &PreviewPlayer::frameShown, player.get(),
                     [&](double t) { shown.emplace_back(t, Shown(sink).frameNumber()); });
    QSignalSpy ended(player.get(), &PreviewPlayer::reachedEnd);
    player->play();
    ASSERT_TRUE(ended.wait(20000));
    ASSERT_GT(shown.size(), 10u);
    double last = -1;
    bool afterFirstJoin = false, afterSecondJoin = false;
    for (const auto& [t, frame] : shown) {
        EXPECT_GT(t, last);
        last = t;
        EXPECT_FALSE((frame >= 15 && frame < 30) || (frame >= 45 && frame < 51)) << "cut frame " << frame << " at " << t;
        EXPECT_NEAR(t, timeline.toOutput(frame / double(fps)), 0.5 / fps) << "frame " << frame;
        afterFirstJoin = afterFirstJoin || frame >= 30;
        afterSecondJoin = afterSecondJoin || frame >= 51;
    }
    EXPECT_TRUE(afterFirstJoin && afterSecondJoin);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.3);

    // A new timeline takes effect with the next seek.
    player->setTimeline({});
    EXPECT_DOUBLE_EQ(player->duration(), 2);
    ASSERT_TRUE(seekAndWait(0.6));
    EXPECT_EQ(Shown(sink).frameNumber(), 18);
}

TEST_F(PreviewPlayerTest, DestroyingAPlayingPlayerStopsItsThreadsAndDropsItsReports) {
    load(numbered());
    QSignalSpy shown(player.get(), &PreviewPlayer::frameShown);
    player->play();
    ASSERT_TRUE(shown.wait(10000));
    std::optional<bool> seekResult;
    player->seek(1.5, [&](bool finished) { seekResult = finished; });
    player.reset();
    // Whatever the threads had queued for the player is dropped with it.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(seekResult.value_or(false));
}

TEST_F(PreviewPlayerTest, ADamagedFileReportsFailureAndPauses) {
    auto video = numbered();
    video.source = orvana::testing::badFile(orvana::testing::BadFile::garbage);
    QSignalSpy failed(player.get(), &PreviewPlayer::failed);
    std::optional<bool> seekResult;
    player->replaceItem(video, boxed(red));
    player->seek(0.5, [&](bool finished) { seekResult = finished; });
    player->play();
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_FALSE(failed[0][0].toString().isEmpty());
    EXPECT_EQ(player->rate(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seekResult.has_value(); }, 10000));
    EXPECT_FALSE(*seekResult);

    // A good item afterwards plays as usual.
    load(numbered());
    EXPECT_EQ(Shown(sink).frameNumber(), 0);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
