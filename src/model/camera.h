// The camera path: where a Fill crop looks, moment by moment, so that a
// wide picture made vertical (or square, or 4:5) keeps the speaker in it.
// It is kept per shot, in source time, as the crop's wanted horizontal
// centre across the upright source picture (0 the left edge, 1 the right);
// the renderer holds the crop inside the picture, so one path serves every
// output shape. A moment no shot covers (not analysed, or the analysis was
// stopped) is framed at the centre, as a crop without a path is.
//
// The path is planned here from face detections and shot changes found in
// the picture (src/vision); planning and looking up are pure functions, so
// the preview, the export, a single frame and the command line all frame a
// moment alike.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace orvana {

struct SpeakerTurn;  // model/speakers.h

// One of the faces of a shot with several, on the shot's points.
struct CameraFace {
    std::vector<double> centres;  // the crop's centre when it follows this face, 0…1
    // How much its mouth moved at each point, 0 still and up (about 0.1 for
    // a mouth that opens and closes); negative: not seen there.
    std::vector<double> mouth;

    friend bool operator==(const CameraFace&, const CameraFace&) = default;
};

// One shot: from one picture change to the next.
struct CameraShot {
    double start = 0;  // source seconds, start < end
    double end = 0;
    // The crop's centre at start, start + step, …; between points it moves
    // in a straight line, after the last it stays. Empty: the centre.
    double step = 0.1;
    std::vector<double> centres = {};
    // Where the user placed the crop for this shot; it wins over `centres`.
    std::optional<double> manual = std::nullopt;
    // Two and more faces seen steadily in the shot, largest first; none in
    // a shot of one face or none. `centres` follows the first.
    std::vector<CameraFace> faces = {};

    friend bool operator==(const CameraShot&, const CameraShot&) = default;
};

struct CameraPath {
    // "Keep the speaker in frame": off, the crop is centred whatever the shots say.
    bool follow = false;
    std::vector<CameraShot> shots;  // in time order, apart

    [[nodiscard]] bool empty() const { return !follow && shots.empty(); }
    friend bool operator==(const CameraPath&, const CameraPath&) = default;
};

// A face found in one analysed picture, in fractions of the upright source
// picture (x, y the box's top left).
struct FaceBox {
    double x = 0, y = 0, width = 0, height = 0;
    // How much the mouth (the lower middle of the box) changed since the
    // last picture the face was seen in, as the mean difference of its grey levels
    // after each is levelled to its own mean, in fractions of full scale:
    // 0 still, about 0.1 for a mouth that opens or closes. Negative: not
    // measured (no picture before, or the face was not in it).
    double mouth = -1;
    [[nodiscard]] double centreX() const { return x + width / 2; }
    [[nodiscard]] double centreY() const { return y + height / 2; }
    friend bool operator==(const FaceBox&, const FaceBox&) = default;
};

// The faces found in the picture shown at `time` (source seconds).
struct FaceSample {
    double time = 0;
    std::vector<FaceBox> faces;
};

[[nodiscard]] nlohmann::json toJson(const CameraPath& path);
// Forgiving: no value for anything but an object; shots that are not
// finite, empty, overlapping or out of order are left out; centres are held
// to 0…1 and a shot with a damaged centre loses them all (it is centred).
[[nodiscard]] CameraPath cameraPathFromJson(const nlohmann::json& j);

namespace Camera {

// How the camera moves, in fractions of the source width and seconds.
struct Motion {
    double deadBand = 0.06;   // the face may wander this wide (in all) before the crop moves
    double maxSpeed = 0.6;    // per second
    double maxAccel = 1.2;    // per second squared
    double lead = 0.25;       // seconds of the face's own motion to look ahead
    double maxLead = 0.04;    // at most this far ahead
    double step = 0.1;        // the path's point spacing (the crop moves straight between points)
};

// The path's shots for source time start…end, cut at `shotChanges` (source
// seconds, any order; those outside start…end are ignored), planned from
// `samples` (any order). In each shot one face is framed, the one that is
// largest and most steadily present there, for the whole shot; a shot
// without faces is centred. A shot where several faces are seen steadily
// keeps them all (CameraShot::faces) for forTurns. `analysedUntil` ends the last shot: the time
// after it is not covered, so it is centred.
[[nodiscard]] std::vector<CameraShot> plan(std::vector<FaceSample> samples, std::vector<double> shotChanges,
                                           double start, double analysedUntil, const Motion& motion = {});

// The path with the shots that keep several faces framing whoever speaks
// in `turns` (source seconds, as Speakers::turns gives them): each speaker
// is linked, shot by shot, to the face whose mouth moves most during their
// turns against the other times of the shot (one who speaks all through a
// shot: against the other faces then), and the crop cuts (never
// pans) to the linked face where a turn begins, each face held at least
// `hold` seconds (a shorter turn leaves the crop where it was). Such a
// shot becomes several, one per face held; their faces are not kept.
// Shots placed by hand, shots of one face or none, and shots where no
// speaker's mouth can be told apart stay as they are. What the preview,
// the export and a frame show is this path; the project keeps the other.
[[nodiscard]] CameraPath forTurns(const CameraPath& path, const std::vector<SpeakerTurn>& turns, double hold = 1.0);

// The crop's wanted centre at source time t: 0.5 when the path does not
// follow or no shot covers t.
[[nodiscard]] double centreAt(const CameraPath& path, double t);

// The shot covering source time t, or nothing.
[[nodiscard]] const CameraShot* shotAt(const CameraPath& path, double t);

// The path moved by `offset` seconds (for composition time, which starts
// at the trim start).
[[nodiscard]] CameraPath shifted(CameraPath path, double offset);

// The path's shots with `found` (shots planned for source time from…to) in
// place of those there; shots wholly outside from…to stay. A shot the user
// placed by hand keeps its placement when a found shot starts where it
// started (within a millisecond).
[[nodiscard]] std::vector<CameraShot> withFound(const CameraPath& path, std::vector<CameraShot> found, double from,
                                                double to);

// How a shot reads in a list: "0:04.2–0:09.0  followed", "… centred",
// "… placed at 31 %", "… followed, 2 faces" (whoever speaks, when the lines
// say; the same in every locale).
[[nodiscard]] std::string label(const CameraShot& shot);

}  // namespace Camera

}  // namespace orvana
