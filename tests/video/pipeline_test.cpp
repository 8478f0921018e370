// Probing, trim clamping, frame rates, sound extraction and the job runner,
// on videos made by ffmpeg at test time.
#include "video/pipeline.h"

#include "fixtures/videos.h"
#include "model/error.h"
#include "model/uuid.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

using namespace orvana;
using namespace orvana::VideoPipeline;
using orvana::testing::BadFile;
using orvana::testing::TempDir;
using orvana::testing::VideoSpec;
namespace fs = std::filesystem;

namespace {

// Points the system temp folder at a private folder for one test, so the
// test can see every file the code leaves there.
class PrivateTemp {
public:
    // The member dir_ is built before this body runs, so the private folder already exists when
    // TMPDIR is pointed at it. Code that asks for the temp folder after that gets this one.
    PrivateTemp() {
        (void)orvana::testing::fixtureFolder();  // fixtures stay in the real temp folder
        // The text that getenv returns may change with the setenv below, so it is copied into old_
        // before that call.
        const char* old = std::getenv("TMPDIR");
        if (old) old_ = old;
        // An unset TMPDIR and an empty one both leave old_ empty; had_ tells them apart, so the
        // destructor knows whether to set the variable again or remove it.
        had_ = old != nullptr;
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    // Members are destroyed after this body, so TMPDIR has its former state again before the
    // private folder's own destructor runs.
    ~PrivateTemp() {
        if (had_) ::setenv("TMPDIR", old_.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    // Lists the top level only, in no fixed order. The tests use it just to ask whether something
    // is there, so neither matters to them.
    [[nodiscard]] std::vector<fs::path> files() const {
        std::vector<fs::path> all;
        for (const auto& e : fs::directory_iterator(dir_.path())) all.push_back(e.path());
        return all;
    }

private:
    TempDir dir_;
    std::string old_;
    bool had_ = false;
};

// Runs f and gives the kind of the CaptionError it throws, for use inside EXPECT_EQ. Exceptions of
// other types are not caught here: they leave the test body and GoogleTest reports them as a
// failure.
template <class F>
CaptionError::Kind captionErrorOf(F f) {
    try {
        f();
    } catch (const CaptionError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no CaptionError thrown";
    // Only there because a value must be returned; the failure is already recorded. No caller
    // expects this kind, so its comparison fails as well.
    return CaptionError::Kind::speechUnavailable;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error, so callers find out from the size.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each byte goes through unsigned char first: where char is signed, a byte of 0x80 would widen to
// 0xFFFFFF80 and spoil the bytes above it. The bytes 80 3E 00 00 give 0x3E80, which is 16000. The
// caller must make sure that at + 3 is inside the string.
std::uint32_t le32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
// Gives the unsigned value; callers that read samples cast it to int16_t, so the bytes FF FF
// become 65535 and then -1.
std::uint16_t le16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      static_cast<unsigned char>(s[at + 1]) << 8);
}

}  // namespace

TEST(Probe, ReadsSizeRotationRateAndSound) {
    struct Case {
        const char* what;
        VideoSpec spec;
        double fps;
        bool hasAudio;
        AffineTransform transform;
    };
    const Case cases[] = {
        {"with sound", {}, 30, true, {}},
        {"without sound", {.audio = false}, 30, false, {}},
        {"phone portrait, turned 90° for display",
         {.width = 192, .height = 108, .rotation = 90},
         30,
         true,
         {.a = 0, .b = 1, .c = -1, .d = 0}},
        {"NTSC film rate", {.fps = "24000/1001", .audio = false}, 24000.0 / 1001, false, {}},
        {"high frame rate", {.seconds = 1, .fps = "120", .audio = false}, 120, false, {}},
        {"Matroska", {.extension = "mkv"}, 30, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SourceInfo info = VideoPipeline::info(orvana::testing::video(c.spec));
        EXPECT_NEAR(info.duration, c.spec.seconds, 0.05);
        // The size is the stored one, before any turn: the phone clip is expected as 192 × 108,
        // and its quarter turn shows only in the transform checked below.
        EXPECT_EQ(info.naturalSize, (Size{double(c.spec.width), double(c.spec.height)}));
        // Narrow enough to tell 24000/1001 (about 23.976) from a plain 24, which would be 0.024
        // off.
        EXPECT_NEAR(info.fps, c.fps, 1e-3);
        EXPECT_EQ(info.hasAudio, c.hasAudio);
        EXPECT_EQ(info.transform.a, c.transform.a);
        EXPECT_EQ(info.transform.b, c.transform.b);
        EXPECT_EQ(info.transform.c, c.transform.c);
        EXPECT_EQ(info.transform.d, c.transform.d);
    }
}

TEST(Probe, RejectsWhatIsNotAVideo) {
    for (auto kind : {BadFile::garbage, BadFile::truncated, BadFile::empty, BadFile::soundOnly, BadFile::coverArt,
                      BadFile::png, BadFile::jpeg, BadFile::zeroSize}) {
        auto file = orvana::testing::badFile(kind);
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(captionErrorOf([&] { (void)info(file); }), CaptionError::Kind::notAVideo);
        // prepare must refuse the same files with the same kind, even though the trim of 0 to 1 is
        // a valid one.
        EXPECT_EQ(captionErrorOf([&] { (void)prepare(file, 0, 1); }), CaptionError::Kind::notAVideo);
    }
}

TEST(Probe, PassesOnTheSystemsMessageForUnreadablePaths) {
    TempDir tmp;
    const std::pair<fs::path, std::string> cases[] = {
        {tmp.path(), "Is a directory"},
        {fs::path(tmp.path()) / "missing.mp4", "No such file or directory"},
    };
    // The handlers go from special to general: a CaptionError counts as a failure here, even if it
    // could also be caught as a runtime_error. Only the plain system error may reach the
    // comparison with the message.
    for (const auto& [path, message] : cases) {
        try {
            (void)info(path);
            ADD_FAILURE() << path << " was probed";
        } catch (const CaptionError& e) {
            ADD_FAILURE() << path << ": " << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST(Probe, PathsAreNeverReadAsProtocols) {
    // A file whose name looks like one of FFmpeg's protocol URLs is still
    // just a file in the current folder.
    TempDir tmp;
    fs::path odd = fs::path(tmp.path()) / "subfile,,start,0,end,0,,:video.mp4";
    fs::copy_file(orvana::testing::video(), odd);
    auto old = fs::current_path();
    // The name is passed without its folder, because a full path would start with a slash and no
    // longer look like a protocol. That makes this folder the current one for the whole process
    // until it is put back below.
    fs::current_path(tmp.path());
    EXPECT_NEAR(info(odd.filename()).duration, 2, 0.05);
    // No file has this name, so opening it as a path must fail; read as a URL, it would supply
    // data of its own.
    EXPECT_THROW((void)info("data:video/mp4;base64,AAAA"), std::runtime_error);
    fs::current_path(old);
}

TEST(Prepare, ClampsTheTrimToTheVideo) {
    fs::path twelve = orvana::testing::video({.width = 64, .height = 48, .seconds = 12, .fps = "10", .audio = false});
    // Checked first, and fatal, because the expected ends below rely on a length of exactly 12 s.
    ASSERT_DOUBLE_EQ(info(twelve).duration, 12);
    const double nan = std::nan("");
    // What is kept is at least 0.05 s long and inside the video. A start of 11.99 is pulled back
    // to 12 - 0.05 = 11.95, and its end of 0, which lies before that start, becomes 12. An empty
    // trim at 5 is widened to 5.05. NaN stands for no trim on that side, while an infinite value
    // is held to the nearest limit.
    struct Case {
        double trimStart, trimEnd, start, end;
    } cases[] = {
        {-3, 1000, 0, 12},       {11.99, 0, 11.95, 12},         {5, 5, 5, 5.05},  {2, 7, 2, 7},
        {nan, nan, 0, 12},       {INFINITY, INFINITY, 11.95, 12}, {-INFINITY, 3, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.trimStart << "…" << c.trimEnd);
        PreparedVideo p = prepare(twelve, c.trimStart, c.trimEnd);
        EXPECT_DOUBLE_EQ(p.start, c.start);
        EXPECT_DOUBLE_EQ(p.end, c.end);
        EXPECT_EQ(p.source, twelve);
        EXPECT_FALSE(p.info.hasAudio);
    }
}

TEST(FrameRate, RoundsAndHoldsToFifteenToSixty) {
    // Rates of 1 or less and those that are not finite count as unknown and give 30. Others are
    // rounded, with halves going up (24.5 to 25), and then held to the range: 1.01 rounds to 1 and
    // is raised to 15, and 120 is lowered to 60.
    const std::pair<double, int> cases[] = {
        {0, 30},  {1, 30},     {NAN, 30},  {INFINITY, 30}, {-24, 30}, {12, 15},   {23.976, 24},
        {29.97, 30}, {59.94, 60}, {120, 60}, {24.5, 25},    {14.5, 15}, {1.01, 15},
    };
    for (auto [fps, expected] : cases) {
        SourceInfo info;
        info.fps = fps;
        EXPECT_EQ(frameRate(info), expected) << fps;
    }
}

TEST(ExtractAudio, WritesSixteenKilohertzMonoWav) {
    PrivateTemp temp;
    // Two different inputs must come out in the same format: a video with sound, and a file with
    // sound alone at 44.1 kHz, which also shows that no picture stream is needed.
    for (const auto& spec : {VideoSpec{.tone = 440}, VideoSpec{.video = false, .sampleRate = 44100, .channels = 1,
                                                                  .tone = 1000, .extension = "m4a"}}) {
        fs::path wav = extractAudio(orvana::testing::video(spec));
        SCOPED_TRACE(wav.string());
        EXPECT_EQ(wav.parent_path(), fs::temp_directory_path());
        std::string name = wav.filename().string();
        // Fatal, because the substr calls below use fixed places: 10 characters of prefix, 36 of
        // UUID, then the extension at 46.
        ASSERT_EQ(name.size(), std::string("orv-audio-").size() + 36 + 4);
        EXPECT_EQ(name.substr(0, 10), "orv-audio-");
        EXPECT_TRUE(Uuid::parse(name.substr(10, 36)));
        EXPECT_EQ(name.substr(10, 36), Uuid::parse(name.substr(10, 36))->text()) << "upper-case UUID";
        EXPECT_EQ(name.substr(46), ".wav");

        std::string bytes = readAll(wav);
        // 44 bytes is the whole header: 12 for RIFF and WAVE, 24 for the format chunk and 8 for
        // the head of the data chunk. The reads below go up to byte 43, so a shorter file must end
        // the test here.
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size leaves out its own field and the four letters before it, hence the 8. The
        // data size below leaves out the full 44 bytes.
        EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le16(bytes, 20), 1);      // PCM
        EXPECT_EQ(le16(bytes, 22), 1);      // mono
        EXPECT_EQ(le32(bytes, 24), 16000u);  // samples per second
        EXPECT_EQ(le16(bytes, 34), 16);     // bits
        EXPECT_EQ(bytes.substr(36, 4), "data");
        std::uint32_t dataBytes = le32(bytes, 40);
        EXPECT_EQ(dataBytes, bytes.size() - 44);
        // Two bytes make one mono sample: 64000 bytes are 32000 samples, or 2 s.
        double seconds = dataBytes / 2 / 16000.0;
        EXPECT_NEAR(seconds, spec.seconds, 0.1);

        // The tone survives at its pitch: a wrong rate or channel mix would
        // move or cancel it.
        std::size_t crossings = 0;
        std::int16_t previous = 0;
        double energy = 0;
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
            auto s = static_cast<std::int16_t>(le16(bytes, i));
            // A tone changes sign twice in each period, so 2 s at 440 Hz gives about 1760
            // crossings, and 1760 / 2 / 2 is 440 again.
            if ((s >= 0) != (previous >= 0)) ++crossings;
            previous = s;
            energy += double(s) * s;
        }
        double frequency = crossings / 2.0 / seconds;
        EXPECT_NEAR(frequency, spec.tone, spec.tone * 0.02);
        EXPECT_GT(std::sqrt(energy / (dataBytes / 2)), 1000) << "not silent";
        fs::remove(wav);
    }
}

TEST(ExtractAudio, TakesOutAStretchAtItsPlaceInTheVideo) {
    PrivateTemp temp;
    const fs::path video = orvana::testing::video({.seconds = 6, .tone = 440});
    const fs::path whole = extractAudio(video);
    const std::string all = readAll(whole);
    auto sample = [](const std::string& bytes, std::size_t i) { return static_cast<std::int16_t>(le16(bytes, 44 + 2 * i)); };
    // A stretch in the middle, one at the very start, and one whose end lies beyond the 6 s of the
    // video.
    for (const auto& [from, to] : std::vector<std::pair<double, double>>{{2.5, 4}, {0, 1}, {5.5, 9}}) {
        const auto part = extractAudio(video, from, to);
        const std::string bytes = readAll(part.wav);
        SCOPED_TRACE(from);
        // The part may begin up to about a second before the time asked for, so its place in the
        // video has to be taken from part.start and not from the request.
        EXPECT_LE(part.start, from + 1e-9);
        EXPECT_GE(part.start, from - 1.1);
        // The sample of the whole file that matches the part's first one: a start of 2.5 s would
        // be sample 40000.
        const std::size_t offset = static_cast<std::size_t>(std::llround(part.start * 16000));
        const std::size_t count = (bytes.size() - 44) / 2;
        // The part must reach the end asked for or the end of the video, whichever comes first: 6
        // s for the stretch from 5.5 to 9.
        EXPECT_GE(part.start + count / 16000.0, std::min(to, 6.0) - 0.01);
        // The stretch asked for holds the same sound as the whole file at
        // the same time: a tone shifted by even a few samples would differ.
        int worst = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double t = part.start + i / 16000.0;
            // Only the stretch asked for is compared; the extra sound around it and anything
            // beyond the whole file's last sample are passed over.
            if (t < from || t > to || offset + i >= (all.size() - 44) / 2) continue;
            worst = std::max(worst, std::abs(sample(bytes, i) - sample(all, offset + i)));
        }
        // A shift of one sample changes a 440 Hz tone by up to 2π × 440 / 16000, about 0.17 of its
        // peak. The limit leaves room for small differences in sample values.
        EXPECT_LE(worst, 300);
        fs::remove(part.wav);
    }
    // A stretch wholly after the end is no error: the result is a WAV with just its 44-byte
    // header, placed at the start that was asked for.
    const auto past = extractAudio(video, 20, 21);
    EXPECT_EQ(past.start, 20);
    EXPECT_EQ(readAll(past.wav).size(), 44u);
    fs::remove(past.wav);
    fs::remove(whole);
}

TEST(ExtractAudio, FailsWithoutSoundAndLeavesNothing) {
    PrivateTemp temp;
    EXPECT_EQ(captionErrorOf([] { (void)extractAudio(orvana::testing::video({.audio = false})); }),
              CaptionError::Kind::noAudio);
    EXPECT_EQ(captionErrorOf([] { (void)extractAudio(orvana::testing::badFile(BadFile::garbage)); }),
              CaptionError::Kind::notAVideo);
    // The stop is requested before the call, so this covers a job that is cancelled from the
    // outset.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW((void)extractAudio(orvana::testing::video(), stopped.get_token()), Cancelled);
    // One check for all three failures above. The fixtures do not show up in it, because
    // PrivateTemp settles their folder before it changes TMPDIR.
    EXPECT_TRUE(temp.files().empty());
}

TEST(ExtractAudio, StopsWhenAskedAndLeavesNothing) {
    PrivateTemp temp;
    // Long enough that the job should still be at work when the canceller sees its file; the
    // small, slow pictures keep the clip cheap to make.
    fs::path longer = orvana::testing::video({.width = 64, .height = 48, .seconds = 30, .fps = "5"});
    std::stop_source stop;
    std::atomic<bool> returned = false;
    std::jthread canceller([&] {
        // Stop as soon as the output file exists: the job is then midway.
        while (!returned && temp.files().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop.request_stop();
    });
    EXPECT_THROW((void)extractAudio(longer, stop.get_token()), Cancelled);
    // Releases the canceller if the job ended without its ever seeing a file; otherwise the join
    // below would wait forever.
    returned = true;
    canceller.join();
    EXPECT_TRUE(temp.files().empty());
}

TEST(Run, ReportsProgressFromAnotherThreadAndEndsWithOne) {
    TempDir tmp;
    fs::path out = fs::path(tmp.path()) / "out.bin";
    // The callback runs on two threads, so the list needs a lock. The checks after run read it
    // without one, which relies on run making no more calls once it has returned.
    std::mutex m;
    std::vector<std::pair<double, std::thread::id>> reports;
    run(
        [](JobContext& job) {
            std::ofstream(job.output()) << "data";
            job.publish(0.25);
            // Longer than two of the 0.2 s periods, so there is time for at least two reports
            // before the last one.
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
            job.publish(7);  // held to 1
        },
        out, {},
        [&](double f) {
            std::lock_guard g(m);
            reports.emplace_back(f, std::this_thread::get_id());
        });
    ASSERT_GE(reports.size(), 3u) << "a report every 0.2 s and the last one";
    EXPECT_EQ(reports.back().first, 1.0);
    // The closing report comes on the thread that called run, while the one at index 1 must come
    // from another.
    EXPECT_EQ(reports.back().second, std::this_thread::get_id());
    EXPECT_NE(reports[1].second, std::this_thread::get_id());
    EXPECT_EQ(reports[1].first, 0.25);
    EXPECT_TRUE(fs::exists(out));
}

TEST(Run, RemovesTheOutputOnFailureAndCancellation) {
    TempDir tmp;
    fs::path out = fs::path(tmp.path()) / "out.bin";
    std::vector<double> reports;
    auto record = [&](double f) { reports.push_back(f); };

    // A plain failure becomes exportFailed with the failure's own message.
    try {
        run(
            [](JobContext& job) {
                // The temporary stream closes at the end of this statement, so the partial file is
                // really on disk when the job throws.
                std::ofstream(job.output()) << "partial";
                throw std::runtime_error("No space left on device");
            },
            out, {}, record);
        ADD_FAILURE() << "no error";
    } catch (const CaptionError& e) {
        EXPECT_EQ(e, CaptionError::exportFailed("No space left on device"));
        EXPECT_EQ(std::string(e.what()), "The video could not be made: No space left on device");
    }
    EXPECT_FALSE(fs::exists(out));

    // A user-facing error passes through as it is.
    EXPECT_EQ(captionErrorOf([&] {
                  // This job writes no file, so clearing up must cope with a missing output and
                  // still let the job's own error through.
                  run([](JobContext&) { throw CaptionError::noAudio(); }, out, {}, record);
              }),
              CaptionError::Kind::noAudio);

    // A stop ends the job through its own checks: cancellation, not failure,
    // and no report of 1.0.
    reports.clear();
    std::stop_source stop;
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    // The job returns normally once it sees the stop, so run itself must turn that into Cancelled
    // and remove the file the job wrote.
    EXPECT_THROW(run(
                     [](JobContext& job) {
                         std::ofstream(job.output()) << "partial";
                         while (!job.stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                     },
                     out, stop.get_token(), record),
                 Cancelled);
    EXPECT_FALSE(fs::exists(out));
    // A report of 1.0 would tell the listener that the work was finished.
    EXPECT_TRUE(std::find(reports.begin(), reports.end(), 1.0) == reports.end());

    // A job that throws in response to the stop is a cancellation too.
    EXPECT_THROW(run([](JobContext&) { throw std::runtime_error("Immediate exit requested"); }, out,
                     stop.get_token(), {}),
                 Cancelled);
}
