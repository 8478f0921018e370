// The preview on preview media: the player reads the copy's frames as it
// would the source's and goes over to a copy at the frame on screen; the
// queue makes copies one at a time and drops those of deleted projects;
// the editor model plays from a copy once there is one, and has one made
// again when its video changed.
#include "editor/editor_model.h"
#include "editor/preview_media_queue.h"
#include "editor/preview_player.h"

#include "fixtures/videos.h"
#include "model/cache_budget.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/scripted_speech.h"
#include "support/words.h"

#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace orvana {
namespace {

namespace fs = std::filesystem;
constexpr int wait = 20000;  // ms a signal may take on a loaded machine; never reached when all is well

// Frame n has luma 16 + 8n (a step that two lossy encodings and a change
// of colour matrix do not blur), and a white square in the stored picture's
// top-left corner, which a quarter turn clockwise shows top right.
testing::VideoSpec turnedAndNumbered(double seconds = 0.9) {
    return {.seconds = seconds,
            .audio = false,
            .rotation = 90,
            .source = "color=c=black",
            .filter = "geq=lum='16+8*N':cb=128:cr=128,drawbox=x=0:y=0:w=60:h=60:c=white:t=fill"};
}

QImage shown(const QVideoSink& sink) {
    return sink.videoFrame().toImage().convertToFormat(QImage::Format_ARGB32);
}

int frameNumber(const QImage& image) {
    return static_cast<int>(std::lround(qGray(image.pixel(4, 4)) / (8 * 255.0 / 219.0)));
}

// Mean difference of the grey levels of two pictures of the same size.
double difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (a.width() * a.height());
}

PreviewPlayer::Overlay overlayFor(const VideoPipeline::PreparedVideo& v) {
    RenderScene scene;
    scene.fill = FillMode::fit;
    scene.style = CaptionStyle::preset(StyleKind::boxed);
    scene.lines = {CaptionLine{Uuid::random(), {testing::word("HELLO", -1, 10)}}};
    return {scene, {240, 320}, Reframe::orientation(v.info.transform)};
}

bool seekAndWait(PreviewPlayer& player, double seconds) {
    std::optional<bool> result;
    player.seek(seconds, [&](bool finished) { result = finished; });
    return QTest::qWaitFor([&] { return result.has_value(); }, wait) && *result;
}

}  // namespace

// The picture from the copy is the picture from the source, turned the same
// way, at every moment; going over to the copy while paused shows the same
// frame again, and while playing goes on without a stop.
// A source and its copy, and a player showing the source.
struct PlayingSource {
    testing::TempDir dir;
    VideoPipeline::PreparedVideo video;
    fs::path folder = fs::path(dir.path()) / "copy";
    QVideoSink sink;
    PreviewPlayer player;
    QSignalSpy frames{&player, &PreviewPlayer::frameShown};

    PlayingSource(const testing::VideoSpec& spec, double end)
        : video(VideoPipeline::prepare(testing::video(spec), 0, end)) {
        PreviewMedia::make(video.source, folder);
        player.setVideoSink(&sink);
        player.replaceItem(video, overlayFor(video));
    }
};

TEST(PreviewMediaPlayer, TheCopyShowsWhatTheSourceShowsAndIsTakenUpAtTheFrameOnScreen) {
    PlayingSource s(turnedAndNumbered(), 0.9);
    auto& [dir, video, folder, sink, player, frames] = s;
    ASSERT_TRUE(frames.wait(wait));
    ASSERT_TRUE(seekAndWait(player, 0.5));
    const QImage fromSource = shown(sink);
    ASSERT_EQ(frameNumber(fromSource), 15);
    EXPECT_GT(qGray(fromSource.pixel(240 - 10, 10)), 200);  // the marker, top right

    frames.clear();
    player.usePictures(PreviewMedia::file(folder));
    ASSERT_TRUE(frames.wait(wait));
    EXPECT_EQ(player.pictures(), PreviewMedia::file(folder));
    EXPECT_DOUBLE_EQ(frames.last()[0].toDouble(), 0.5);
    EXPECT_LT(difference(shown(sink), fromSource), 3.0);

    // Exact seeks in the copy, and stepping a frame.
    for (int n : {20, 3, 21, 26}) {
        ASSERT_TRUE(seekAndWait(player, n / 30.0));
        EXPECT_EQ(frameNumber(shown(sink)), n);
    }

    // Back to the source while playing: the frames go on in order.
    ASSERT_TRUE(seekAndWait(player, 0));
    frames.clear();
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() >= 5; }, wait));
    player.usePictures({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() >= 12; }, wait));
    for (int i = 1; i < frames.count(); ++i) EXPECT_GT(frames[i][0].toDouble(), frames[i - 1][0].toDouble());
    EXPECT_GT(qGray(shown(sink).pixel(240 - 10, 10)), 200);

    // A copy that cannot be read is passed over for the source.
    player.pause();
    player.replaceItem(video, overlayFor(video), fs::path(dir.path()) / "missing.mp4");
    ASSERT_TRUE(seekAndWait(player, 0.6));
    EXPECT_EQ(frameNumber(shown(sink)), 18);
}

// Pictures that start after the sound (a phone's recording): the copy's
// own container starts with them, but a frame is shown at the same moment
// from the copy as from the source, so pictures, sound and captions stay
// together once the player goes over to the copy.
TEST(PreviewMediaPlayer, PicturesThatStartAfterTheSoundShowAtTheirTimeFromTheCopy) {
    testing::VideoSpec spec = turnedAndNumbered(1);
    spec.audio = true;
    spec.videoDelay = 0.5;
    PlayingSource s(spec, 1.5);
    auto& [dir, video, folder, sink, player, frames] = s;
    ASSERT_TRUE(frames.wait(wait));
    ASSERT_TRUE(seekAndWait(player, 0.5 + 15 / 30.0));
    ASSERT_EQ(frameNumber(shown(sink)), 15) << "from the source";

    frames.clear();
    player.usePictures(PreviewMedia::file(folder));
    ASSERT_TRUE(frames.wait(wait));
    ASSERT_EQ(player.pictures(), PreviewMedia::file(folder));
    EXPECT_EQ(frameNumber(shown(sink)), 15) << "the same moment from the copy";
    for (int n : {3, 20, 27}) {
        ASSERT_TRUE(seekAndWait(player, 0.5 + n / 30.0));
        EXPECT_EQ(frameNumber(shown(sink)), n);
    }
}

class PreviewMediaQueueTest : public ::testing::Test {
protected:
    testing::TempDir cache;
    PreviewMediaQueue queue{fs::path(cache.path())};

    fs::path folder(const Uuid& id) const { return PreviewMedia::folder(queue.root(), id.text()); }

    // Waits for the project's copy to end; whether it was made.
    bool finished(const Uuid& id) {
        QSignalSpy done(&queue, &PreviewMediaQueue::finished);
        for (;;) {
            if (!done.wait(wait)) return false;
            for (const auto& args : done)
                if (args[0].toString().toStdString() == id.text()) return args[1].toBool();
        }
    }
};

TEST_F(PreviewMediaQueueTest, MakesWhatIsWantedOnceAndDropsWhatIsForgotten) {
    const fs::path video = testing::video({.seconds = 1, .audio = false});
    const Uuid a = Uuid::random(), b = Uuid::random();
    QSignalSpy progress(&queue, &PreviewMediaQueue::progressChanged);
    queue.want(a, video);
    queue.want(b, video);
    queue.want(a, video);  // already queued
    EXPECT_EQ(queue.progress(a), 0.0);
    EXPECT_TRUE(finished(a));
    if (queue.progress(b)) {
        EXPECT_TRUE(finished(b));
    }
    EXPECT_EQ(queue.progress(a), std::nullopt);
    EXPECT_EQ(queue.ready(a, video), PreviewMedia::file(folder(a)));
    EXPECT_EQ(queue.ready(b, video), PreviewMedia::file(folder(b)));
    EXPECT_GE(progress.count(), 4);

    queue.want(a, video);  // ready: nothing to do
    EXPECT_EQ(queue.progress(a), std::nullopt);

    queue.forget(b);
    EXPECT_FALSE(fs::exists(folder(b)));
    EXPECT_EQ(queue.ready(b, video), std::nullopt);
}

TEST_F(PreviewMediaQueueTest, ACopyBeingMadeIsStoppedAndRemovedWhenForgotten) {
    const fs::path video = testing::video({.width = 1280, .height = 720, .seconds = 20, .audio = false});
    const Uuid id = Uuid::random();
    QSignalSpy done(&queue, &PreviewMediaQueue::finished);
    queue.want(id, video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.progress(id).value_or(0) > 0; }, wait));
    queue.forget(id);
    EXPECT_EQ(queue.progress(id), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(folder(id)); }, wait));
    QTest::qWait(100);
    EXPECT_EQ(done.count(), 0);
}

TEST_F(PreviewMediaQueueTest, WhatAnEarlierRunLeftUnfinishedIsPickedUpAndAFaultySourceIsNotRetried) {
    const fs::path video = testing::video({.seconds = 1, .audio = false});
    const Uuid begun = Uuid::random(), never = Uuid::random();
    PreviewMedia::reserve(folder(begun));
    queue.resume({{begun, video}, {never, video}});
    EXPECT_EQ(queue.progress(never), std::nullopt);
    EXPECT_TRUE(finished(begun));

    const Uuid damaged = Uuid::random();
    queue.want(damaged, testing::badFile(testing::BadFile::soundOnly));
    EXPECT_FALSE(finished(damaged));
    queue.want(damaged, testing::badFile(testing::BadFile::soundOnly));
    EXPECT_EQ(queue.progress(damaged), std::nullopt);
    EXPECT_FALSE(fs::exists(PreviewMedia::file(folder(damaged))));
}

// The editor as the window has it: a project opened without a copy plays
// from its video, has the copy made and goes over to it; opened again it
// plays from the copy at once; with its video changed, from the video
// until a new copy is made; deleted, its copy goes too.
TEST(PreviewMediaEditor, TheEditorPlaysFromTheCopyOnceItIsMadeAndMakesItAgainForAChangedVideo) {
    testing::TempDir library, exports, cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    ProjectStore store{fs::path(library.path())};
    PreviewMediaQueue queue;
    ASSERT_EQ(queue.root(), PreviewMedia::defaultRoot());
    testing::ScriptedSpeech speech;
    auto services = speech.services(exports.path());
    services.previewMedia = &queue;

    Project p = ProjectStore::makeProject(testing::video(turnedAndNumbered()), store.root(), false);
    store.add(p);
    const fs::path copy = PreviewMedia::file(PreviewMedia::folder(queue.root(), p.id.text()));
    // Opens the project; whether a copy was wanted then.
    auto open = [&](bool& wanted) {
        auto m = std::make_unique<EditorModel>(p, store, services);
        QSignalSpy rebuilt(m->playback(), &PlaybackPart::previewRebuilt);
        m->load();
        wanted = m->playback()->previewMediaProgressValue().isValid();
        EXPECT_TRUE(rebuilt.wait(wait));
        return m;
    };
    bool wanted = false;
    {
        auto m = open(wanted);
        EXPECT_TRUE(wanted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m->playback()->player()->pictures() == copy; }, wait));
        EXPECT_FALSE(m->playback()->previewMediaProgressValue().isValid());
        m->close();
    }
    {
        auto m = open(wanted);
        EXPECT_FALSE(wanted);
        EXPECT_EQ(m->playback()->player()->pictures(), copy);
        m->close();
    }
    // Another video in the project's place.
    fs::copy_file(testing::video(turnedAndNumbered(0.6)), store.root() / p.id.text() / p.videoFile,
                  fs::copy_options::overwrite_existing);
    {
        auto m = open(wanted);
        EXPECT_TRUE(wanted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m->playback()->player()->pictures() == copy; }, wait));
        m->close();
    }
    store.remove(p.id);
    EXPECT_FALSE(fs::exists(copy.parent_path()));
    ::unsetenv("XDG_CACHE_HOME");
}

// The speaker search of a project being copied waits for the copy and
// reads it (the same pictures at the same times, small and upright), and
// finds what it would find in the video.
TEST(PreviewMediaEditor, TheSpeakerIsSearchedForInTheCopyOnceItIsMade) {
    if (!fs::exists(testing::facePhoto)) GTEST_SKIP() << "python3-skimage's data is not installed";
    testing::TempDir library, exports, cache;
    ProjectStore store{fs::path(library.path())};
    PreviewMediaQueue queue{fs::path(cache.path())};
    testing::ScriptedSpeech speech;
    auto services = speech.services(exports.path());
    services.previewMedia = &queue;
    std::vector<fs::path> read;  // by the search's thread, looked at after it has reported
    const auto analyse = EditorModel::Services::installed().analyseFaces;
    services.analyseFaces = [&read, analyse](const fs::path& video, const fs::path& copy, double from, double to,
                                             std::stop_token stop, const std::function<void(double)>& progress) {
        read.push_back(copy);
        return analyse(video, copy, from, to, std::move(stop), progress);
    };
    Project p = ProjectStore::makeProject(testing::video(testing::faceClip(2, "450")), store.root(), false);
    p.fill = FillMode::fill;
    p.camera.follow = true;
    store.add(p);
    const fs::path copy = PreviewMedia::file(PreviewMedia::folder(queue.root(), p.id.text()));

    auto m = std::make_unique<EditorModel>(p, store, services);
    QSignalSpy made(&queue, &PreviewMediaQueue::finished);
    QSignalSpy found(m->format(), &FormatPart::facesFound);
    m->load();
    EXPECT_TRUE(m->format()->facesProgress()) << "shown as under way while it waits";
    m->format()->setFollowFaces(false);
    EXPECT_FALSE(m->format()->facesProgress()) << "not waiting once it is not wanted";
    m->format()->setFollowFaces(true);
    EXPECT_TRUE(m->format()->facesProgress());
    ASSERT_TRUE(made.wait(10 * wait));
    EXPECT_EQ(found.count(), 0) << "not searched before the copy was there";
    ASSERT_TRUE(found.count() > 0 || found.wait(10 * wait));
    EXPECT_EQ(read, std::vector<fs::path>{copy});
    ASSERT_FALSE(m->project().camera.shots.empty());
    EXPECT_NEAR(Camera::centreAt(m->project().camera, 1.5), 0.8, 0.05) << "the face is followed";
    m->close();
}

// A copy marked ready that cannot be read (damaged since it was made)
// leaves the speaker search to the video itself, as it leaves the player.
TEST(PreviewMediaEditor, ACopyThatCannotBeReadLeavesTheSpeakerSearchToTheVideo) {
    if (!fs::exists(testing::facePhoto)) GTEST_SKIP() << "python3-skimage's data is not installed";
    testing::TempDir library, exports, cache;
    ProjectStore store{fs::path(library.path())};
    PreviewMediaQueue queue{fs::path(cache.path())};
    testing::ScriptedSpeech speech;
    auto services = speech.services(exports.path());
    services.previewMedia = &queue;
    services.analyseFaces = EditorModel::Services::installed().analyseFaces;
    Project p = ProjectStore::makeProject(testing::video(testing::faceClip(2, "450")), store.root(), false);
    p.fill = FillMode::fill;
    p.camera.follow = true;
    store.add(p);
    const fs::path folder = PreviewMedia::folder(queue.root(), p.id.text()), video = store.root() / p.id.text() / p.videoFile;
    PreviewMedia::make(video, folder);
    const auto size = fs::file_size(PreviewMedia::file(folder));
    std::ofstream(PreviewMedia::file(folder), std::ios::binary | std::ios::trunc) << std::string(size, 'x');
    ASSERT_EQ(queue.ready(p.id, video), PreviewMedia::file(folder));

    auto m = std::make_unique<EditorModel>(p, store, services);
    QSignalSpy found(m->format(), &FormatPart::facesFound);
    m->load();
    ASSERT_TRUE(found.wait(10 * wait)) << m->format()->facesProblem().value_or("");
    EXPECT_FALSE(m->format()->facesProblem());
    EXPECT_NEAR(Camera::centreAt(m->project().camera, 1.5), 0.8, 0.05) << "the face is followed";
    m->close();
}

// The cache's budget, with real copies: a new copy makes room by removing
// the files of the project opened longest ago, never the open one's nor
// for a project never opened; a
// budget too small even then makes no copy and says so, and the files the
// budget no longer allows go; Clear leaves the open project's alone.
TEST(PreviewMediaBudget, ACopyMakesRoomFromTheProjectsOpenedLongestAgoOrIsNotMade) {
    testing::TempDir cache;
    const fs::path root = fs::path(cache.path()) / "Preview";
    PreviewMediaQueue queue{root, {}, nullptr, fs::path(cache.path())};
    const fs::path video = testing::video({.seconds = 1, .audio = false});
    const std::uint64_t need = PreviewMedia::expectedBytes(VideoPipeline::info(video));
    auto fill = [&](const Uuid& id) {
        fs::create_directories(PreviewMedia::folder(root, id.text()));
        std::ofstream(PreviewMedia::file(PreviewMedia::folder(root, id.text())), std::ios::binary)
            << std::string(std::size_t{2} << 20, 'x');
        return CacheBudget::bytesUnder(PreviewMedia::folder(root, id.text()));
    };
    const Uuid old = Uuid::random(), open = Uuid::random(), made = Uuid::random(), refused = Uuid::random();
    const std::uint64_t oldBytes = fill(old), openBytes = fill(open);
    CacheBudget::markOpened(cache.path(), old.text());
    fs::last_write_time(fs::path(cache.path()) / "Opened" / old.text(),
                        fs::file_time_type::clock::now() - std::chrono::hours(5));
    queue.opened(open);
    auto ended = [&](const Uuid& id) {
        QSignalSpy done(&queue, &PreviewMediaQueue::finished);
        for (;;) {
            if (!done.wait(wait)) return std::optional<bool>();
            for (const auto& args : done)
                if (args[0].toString().toStdString() == id.text()) return std::optional<bool>(args[1].toBool());
        }
    };

    const std::uint64_t shared = CacheBudget::scan(cache.path()).shared;
    queue.setBudget(shared + oldBytes + openBytes + need - 1);  // one of them must go
    const Uuid background = Uuid::random();  // listed, never opened
    queue.want(background, video);
    ASSERT_EQ(ended(background), false);
    EXPECT_TRUE(queue.noRoom(background));
    EXPECT_TRUE(fs::exists(PreviewMedia::folder(root, old.text()))) << "opened, so kept for one never opened";
    queue.opened(made);
    queue.want(made, video);
    ASSERT_EQ(ended(made), true);
    queue.closed(made);
    EXPECT_FALSE(queue.noRoom(made));
    EXPECT_FALSE(fs::exists(PreviewMedia::folder(root, old.text()))) << "opened longest ago";
    EXPECT_TRUE(fs::exists(PreviewMedia::file(PreviewMedia::folder(root, open.text()))));
    EXPECT_LE(queue.cacheBytes(), queue.budgetBytes());

    queue.setBudget(openBytes + need / 2);
    queue.want(refused, video);
    ASSERT_EQ(ended(refused), false);
    EXPECT_TRUE(queue.noRoom(refused));
    EXPECT_EQ(queue.ready(refused, video), std::nullopt);
    EXPECT_EQ(queue.ready(made, video), std::nullopt) << "over the lowered budget";
    EXPECT_TRUE(fs::exists(PreviewMedia::file(PreviewMedia::folder(root, open.text())))) << "open: kept over budget";

    queue.setBudget(0);
    queue.want(made, video);
    ASSERT_EQ(ended(made), true);
    queue.clear();
    EXPECT_EQ(queue.ready(made, video), std::nullopt);
    EXPECT_TRUE(fs::exists(PreviewMedia::file(PreviewMedia::folder(root, open.text()))));
    EXPECT_EQ(queue.cacheBytes(), CacheBudget::scan(cache.path()).total());
    queue.closed(open);
    queue.clear();
    EXPECT_FALSE(fs::exists(PreviewMedia::folder(root, open.text())));
}

// A cache on a disk with less than 2 GB free (a tiny one of its own): no
// copy is begun, and the editor's note says the preview plays from the
// video.
TEST(PreviewMediaBudget, NoCopyIsBegunOnADiskWithLessThanTwoGigabytesFree) {
    testing::TempDir cache, library;
    testing::TinyDisk disk(cache.path(), std::size_t{64} << 20);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    PreviewMediaQueue queue{fs::path(cache.path()) / "Preview", {}, nullptr, fs::path(cache.path())};
    ProjectStore store{fs::path(library.path())};
    testing::ScriptedSpeech speech;
    auto services = speech.services(library.path());
    services.previewMedia = &queue;
    Project p = ProjectStore::makeProject(testing::video({.seconds = 1, .audio = false}), store.root(), false);
    store.add(p);
    auto m = std::make_unique<EditorModel>(p, store, services);
    QSignalSpy done(&queue, &PreviewMediaQueue::finished);
    QSignalSpy rebuilt(m->playback(), &PlaybackPart::previewRebuilt);
    m->load();
    ASSERT_TRUE(done.wait(wait));
    EXPECT_FALSE(done.front()[1].toBool());
    EXPECT_TRUE(queue.noRoom(p.id));
    EXPECT_FALSE(m->playback()->previewMediaNote().isEmpty());
    EXPECT_FALSE(fs::exists(PreviewMedia::file(PreviewMedia::folder(queue.root(), p.id.text()))));
    ASSERT_TRUE(rebuilt.count() > 0 || rebuilt.wait(wait));
    EXPECT_TRUE(m->playback()->player()->pictures().empty()) << "plays from the video";
    m->close();
}

// A disk that fills while a copy is made (another program writes to it):
// the copy is stopped once the disk is under 2 GB free, and leaves nothing.
TEST(PreviewMediaBudget, ACopyStopsWhenTheDiskFallsUnderTwoGigabytesFree) {
    testing::TempDir cache;
    // Just over 2 GB: room for the copy, and not for much more besides.
    testing::TinyDisk disk(cache.path(), CacheBudget::freeFloor + (std::size_t{64} << 20));
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    PreviewMediaQueue queue{fs::path(cache.path()) / "Preview", {}, nullptr, fs::path(cache.path())};
    const fs::path video = testing::video({.width = 1280, .height = 720, .seconds = 60, .audio = false});
    ASSERT_LT(PreviewMedia::expectedBytes(VideoPipeline::info(video)), std::uint64_t{64} << 20);
    const Uuid id = Uuid::random();
    QSignalSpy done(&queue, &PreviewMediaQueue::finished);
    queue.want(id, video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.progress(id).value_or(0) > 0; }, wait));
    const fs::path filler = fs::path(cache.path()) / "filler";
    {
        std::ofstream(filler, std::ios::binary) << std::string(std::size_t{96} << 20, 'f');
    }
    ASSERT_LT(CacheBudget::freeBytes(cache.path()).value(), CacheBudget::freeFloor);
    ASSERT_TRUE(done.wait(wait));
    EXPECT_FALSE(done.front()[1].toBool());
    EXPECT_TRUE(queue.noRoom(id));
    const fs::path folder = PreviewMedia::folder(queue.root(), id.text());
    EXPECT_FALSE(fs::exists(PreviewMedia::file(folder)));
    std::vector<std::string> left;  // the folder itself may go too: the disk is short of room
    std::error_code ec;
    for (fs::directory_iterator e(folder, ec), end; !ec && e != end; e.increment(ec))
        if (e->path().filename() != "source.json") left.push_back(e->path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "no part of the copy stays";
}

}  // namespace orvana
