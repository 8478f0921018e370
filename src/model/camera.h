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

// One shot: from one picture change to the next.
struct CameraShot {
    double start = 0;  // source seconds, start < end
    double end = 0;
    // The crop's centre at start, start + step, …; between points it moves
    // in a straight line, after the last it stays. Empty: the centre.
    double step = 0.1;
    std::vector<double> centres;
    // Where the user placed the crop for this shot; it wins over `centres`.
    std::optional<double> manual;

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
// without faces is centred. `analysedUntil` ends the last shot: the time
// after it is not covered, so it is centred.
[[nodiscard]] std::vector<CameraShot> plan(std::vector<FaceSample> samples, std::vector<double> shotChanges,
                                           double start, double analysedUntil, const Motion& motion = {});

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
// "… placed at 31 %" (the same in every locale).
[[nodiscard]] std::string label(const CameraShot& shot);

}  // namespace Camera

}  // namespace orvana
