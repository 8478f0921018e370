#include "model/camera.h"

#include "model/caption.h"
#include "model/project.h"
#include "model/speakers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace orvana {

using nlohmann::json;

namespace {

// Stored centres are rounded to a ten-thousandth of the width (a fifth of
// a pixel of a 4K source): the file stays small and a path read back is
// the path written.
double rounded(double v) { return std::round(std::clamp(v, 0.0, 1.0) * 1e4) / 1e4; }

bool finite(double v) { return std::isfinite(v); }

// A mouth's movement is kept to a thousandth; not seen is -1.
double roundedMouth(double v) { return v < 0 ? -1 : std::round(std::min(v, 10.0) * 1e3) / 1e3; }

// The numbers of a JSON array, or nothing when it is not one or holds
// anything that is not a finite number.
std::optional<std::vector<double>> numbers(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_array()) return std::nullopt;
    std::vector<double> out;
    out.reserve(it->size());
    for (const auto& v : *it) {
        if (!v.is_number() || !finite(v.get<double>())) return std::nullopt;
        out.push_back(v.get<double>());
    }
    return out;
}

}  // namespace

json toJson(const CameraPath& path) {
    json shots = json::array();
    for (const auto& s : path.shots) {
        json o{{"start", s.start}, {"end", s.end}, {"step", s.step}, {"centres", s.centres}};
        if (s.manual) o["manual"] = *s.manual;
        if (!s.faces.empty()) {
            json faces = json::array();
            for (const auto& f : s.faces) faces.push_back(json{{"centres", f.centres}, {"mouth", f.mouth}});
            o["faces"] = std::move(faces);
        }
        shots.push_back(std::move(o));
    }
    return json{{"follow", path.follow}, {"shots", std::move(shots)}};
}

CameraPath cameraPathFromJson(const json& j) {
    CameraPath path;
    if (!j.is_object()) return path;
    path.follow = json_read::boolean(j, "follow").value_or(false);
    auto it = j.find("shots");
    if (it == j.end() || !it->is_array()) return path;
    double lastEnd = -INFINITY;
    for (const auto& e : *it) {
        if (!e.is_object()) continue;
        auto s = json_read::number(e, "start"), en = json_read::number(e, "end");
        if (!s || !en || !finite(*s) || !finite(*en) || !(*s < *en) || *s < lastEnd) continue;
        CameraShot shot;
        shot.start = *s;
        shot.end = *en;
        auto step = json_read::number(e, "step");
        shot.step = step && finite(*step) && *step > 1e-3 ? *step : 0.1;
        if (auto c = e.find("centres"); c != e.end() && c->is_array()) {
            for (const auto& v : *c) {
                if (!v.is_number() || !finite(v.get<double>())) {
                    shot.centres.clear();
                    break;
                }
                shot.centres.push_back(std::clamp(v.get<double>(), 0.0, 1.0));
            }
        }
        if (auto m = json_read::number(e, "manual"); m && finite(*m)) shot.manual = std::clamp(*m, 0.0, 1.0);
        // A damaged face is left out; one face alone is no choice.
        if (auto f = e.find("faces"); f != e.end() && f->is_array()) {
            for (const auto& face : *f) {
                if (!face.is_object()) continue;
                auto centres = numbers(face, "centres"), mouth = numbers(face, "mouth");
                if (!centres || !mouth || centres->empty()) continue;
                for (double& c : *centres) c = std::clamp(c, 0.0, 1.0);
                for (double& m : *mouth) m = roundedMouth(m);
                shot.faces.push_back({std::move(*centres), std::move(*mouth)});
            }
            if (shot.faces.size() < 2) shot.faces.clear();
        }
        lastEnd = shot.end;
        path.shots.push_back(std::move(shot));
    }
    return path;
}

namespace Camera {

namespace {

// A face followed from picture to picture within one shot.
struct Track {
    double lastTime = 0, lastX = 0, lastY = 0, lastSize = 0;
    double score = 0;  // the face's area summed over the pictures it is in
    int seen = 0;
    std::vector<std::pair<double, double>> points;  // (time, centre x)
    std::vector<std::pair<double, double>> mouths;  // (time, mouth), where measured
};

// A face further from a track's last place than this many of its widths
// is someone else; one unseen for longer has left.
constexpr double sameFaceWidths = 1.5;
constexpr double trackGap = 1.5;
// Pictures with more faces than this are a crowd: the largest are enough
// to choose from, and the rest would only cost time.
constexpr std::size_t maxFaces = 32;

std::vector<FaceBox> usable(const std::vector<FaceBox>& faces) {
    std::vector<FaceBox> out;
    for (const auto& f : faces) {
        if (!finite(f.x) || !finite(f.y) || !finite(f.width) || !finite(f.height)) continue;
        if (!(f.width > 0) || !(f.height > 0)) continue;
        if (f.centreX() < 0 || f.centreX() > 1 || f.centreY() < 0 || f.centreY() > 1) continue;
        out.push_back(f);
    }
    std::sort(out.begin(), out.end(),
              [](const FaceBox& a, const FaceBox& b) { return a.width * a.height > b.width * b.height; });
    if (out.size() > maxFaces) out.resize(maxFaces);
    return out;
}

// The subject of one shot: the track with the most area over time. Tracks
// seen once are passing mistakes of the detector unless nothing else is.
const Track* subject(const std::vector<Track>& tracks) {
    const Track* best = nullptr;
    bool steady = std::any_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.seen >= 2; });
    for (const auto& t : tracks) {
        if (steady && t.seen < 2) continue;
        if (!best || t.score > best->score) best = &t;
    }
    return best;
}

std::vector<Track> follow(const std::vector<FaceSample>& samples) {
    std::vector<Track> tracks;
    for (const auto& sample : samples) {
        std::vector<bool> taken(tracks.size(), false);
        for (const auto& f : usable(sample.faces)) {
            const double size = std::max(f.width, f.height);
            int nearest = -1;
            double nearestDistance = INFINITY;
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                const Track& t = tracks[i];
                if (taken[i] || sample.time - t.lastTime > trackGap) continue;
                const double d = std::hypot(f.centreX() - t.lastX, f.centreY() - t.lastY);
                // Someone else: too far from where this face was, or of another size.
                const bool similar = size < 2 * t.lastSize && t.lastSize < 2 * size;
                if (similar && d < sameFaceWidths * t.lastSize && d < nearestDistance) {
                    nearest = static_cast<int>(i);
                    nearestDistance = d;
                }
            }
            if (nearest < 0) {
                tracks.push_back({});
                taken.push_back(false);
                nearest = static_cast<int>(tracks.size() - 1);
            }
            Track& t = tracks[static_cast<std::size_t>(nearest)];
            taken[static_cast<std::size_t>(nearest)] = true;
            t.lastTime = sample.time;
            t.lastX = f.centreX();
            t.lastY = f.centreY();
            t.lastSize = size;
            t.score += f.width * f.height;
            ++t.seen;
            t.points.emplace_back(sample.time, f.centreX());
            if (f.mouth >= 0 && finite(f.mouth)) t.mouths.emplace_back(sample.time, f.mouth);
        }
    }
    return tracks;
}

// Where the tracked face is at t: straight between the pictures it was
// seen in, held before the first and after the last.
double faceAt(const std::vector<std::pair<double, double>>& points, double t) {
    if (t <= points.front().first) return points.front().second;
    if (t >= points.back().first) return points.back().second;
    auto hi = std::upper_bound(points.begin(), points.end(), t,
                               [](double v, const std::pair<double, double>& p) { return v < p.first; });
    auto lo = hi - 1;
    const double span = hi->first - lo->first;
    const double k = span > 0 ? (t - lo->first) / span : 1;
    return lo->second + (hi->second - lo->second) * k;
}

std::vector<double> move(const std::vector<std::pair<double, double>>& face, double start, double end,
                         const Motion& m) {
    const double dt = m.step;
    const auto n = static_cast<std::size_t>(std::ceil((end - start) / dt - 1e-9)) + 1;
    std::vector<double> out;
    out.reserve(n);
    // The crop starts on the face: at a shot change it cuts with the picture.
    double p = faceAt(face, start), v = 0;
    bool moving = false;
    // The path is planned with the whole shot known, so the crop can look
    // ahead: it aims where the face is about to be and takes its pace from
    // the face's coming motion, which lets it slow down before the face
    // stops instead of running past.
    constexpr double paceWindow = 0.4;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = start + static_cast<double>(i) * dt;
        const double f = faceAt(face, t);
        const double ahead = faceAt(face, t + m.lead);
        const double vf = (faceAt(face, t + paceWindow) - f) / paceWindow;
        if (!moving && std::abs(f - p) > m.deadBand / 2) moving = true;
        if (moving) {
            const double goal = f + std::clamp(ahead - f, -m.maxLead, m.maxLead);
            const double e = goal - p;
            // Keep pace with the face, and close the gap no faster than the
            // crop can still stop at the goal from.
            const double closing = std::copysign(std::min(m.maxSpeed, std::sqrt(2 * m.maxAccel * std::abs(e))), e);
            const double wanted = std::clamp(vf + closing, -m.maxSpeed, m.maxSpeed);
            v = std::clamp(wanted, v - m.maxAccel * dt, v + m.maxAccel * dt);
            double next = p + v * dt;
            if ((goal - next) * e <= 0) next = goal;  // arrived, or would pass it
            p = next;
            // The face has settled and the crop is on it: hold still.
            if (std::abs(goal - p) < 1e-3 && std::abs(vf) < m.deadBand / 4 && std::abs(v) <= 2 * m.maxAccel * dt) {
                p = goal;
                v = 0;
                moving = false;
            }
        }
        out.push_back(rounded(p));
    }
    return out;
}

// A track's mouth at the shot's points: the measure nearest each point
// within a quarter second, or not seen.
std::vector<double> mouthAt(const std::vector<std::pair<double, double>>& mouths, double start, std::size_t n,
                            double step) {
    constexpr double near = 0.25;
    std::vector<double> out(n, -1);
    std::size_t j = 0;
    for (std::size_t i = 0; i < n && !mouths.empty(); ++i) {
        const double t = start + static_cast<double>(i) * step;
        while (j + 1 < mouths.size() && std::abs(mouths[j + 1].first - t) <= std::abs(mouths[j].first - t)) ++j;
        if (std::abs(mouths[j].first - t) <= near) out[i] = roundedMouth(mouths[j].second);
    }
    return out;
}

// The faces a shot keeps for following whoever speaks: those seen in a
// quarter of its pictures and more (a passer-by, or a detector's mistake
// that comes and goes, is no one to cut to), the largest few. A small face
// the detector misses for a while is followed in pieces; pieces that do not
// overlap in time and meet where one ended are one face here.
constexpr std::size_t maxSpeakingFaces = 4;

std::vector<CameraFace> speakingFaces(std::vector<Track> tracks, std::size_t pictures, double start, double end,
                                      const Motion& m) {
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const Track& a, const Track& b) { return a.points.front().first < b.points.front().first; });
    std::vector<Track> faces;
    for (auto& t : tracks) {
        Track* same = nullptr;
        for (auto& f : faces) {
            const bool after = t.points.front().first > f.lastTime;
            const double size = std::max(f.lastSize, t.lastSize);
            const double d = std::abs(t.points.front().second - f.lastX);
            if (after && d < size && t.lastSize < 2 * f.lastSize && f.lastSize < 2 * t.lastSize) {
                same = &f;
                break;
            }
        }
        if (!same) {
            faces.push_back(std::move(t));
            continue;
        }
        same->points.insert(same->points.end(), t.points.begin(), t.points.end());
        same->mouths.insert(same->mouths.end(), t.mouths.begin(), t.mouths.end());
        same->score += t.score;
        same->seen += t.seen;
        same->lastTime = t.lastTime;
        same->lastX = t.lastX;
        same->lastY = t.lastY;
        same->lastSize = t.lastSize;
    }
    std::vector<const Track*> steady;
    const int least = std::max(2, static_cast<int>(pictures / 4));
    for (const auto& t : faces)
        if (t.seen >= least) steady.push_back(&t);
    if (steady.size() < 2) return {};
    std::stable_sort(steady.begin(), steady.end(), [](const Track* a, const Track* b) { return a->score > b->score; });
    if (steady.size() > maxSpeakingFaces) steady.resize(maxSpeakingFaces);
    std::vector<CameraFace> out;
    for (const Track* t : steady) {
        CameraFace f{move(t->points, start, end, m), {}};
        f.mouth = mouthAt(t->mouths, start, f.centres.size(), m.step);
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

std::vector<CameraShot> plan(std::vector<FaceSample> samples, std::vector<double> changes, double start,
                             double analysedUntil, const Motion& motion) {
    std::vector<CameraShot> shots;
    if (!finite(start) || !finite(analysedUntil) || !(analysedUntil > start)) return shots;
    Motion m = motion;
    if (!(m.step > 1e-3) || !finite(m.step)) m.step = 1.0 / 30;
    std::erase_if(samples, [](const FaceSample& s) { return !finite(s.time); });
    std::stable_sort(samples.begin(), samples.end(),
                     [](const FaceSample& a, const FaceSample& b) { return a.time < b.time; });
    std::erase_if(changes, [&](double c) { return !finite(c) || c <= start + 1e-6 || c >= analysedUntil - 1e-6; });
    std::sort(changes.begin(), changes.end());
    changes.erase(std::unique(changes.begin(), changes.end(), [](double a, double b) { return b - a < 1e-6; }),
                  changes.end());
    std::vector<double> bounds{start};
    bounds.insert(bounds.end(), changes.begin(), changes.end());
    bounds.push_back(analysedUntil);

    auto first = samples.begin();
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        const double a = bounds[k], b = bounds[k + 1];
        while (first != samples.end() && first->time < a) ++first;
        auto last = first;
        while (last != samples.end() && last->time < b) ++last;
        CameraShot shot;
        shot.start = a;
        shot.end = b;
        shot.step = m.step;
        const auto tracks = follow(std::vector<FaceSample>(first, last));
        if (const Track* t = subject(tracks)) shot.centres = move(t->points, a, b, m);
        shot.faces = speakingFaces(tracks, static_cast<std::size_t>(last - first), a, b, m);
        shots.push_back(std::move(shot));
        first = last;
    }
    return shots;
}

namespace {

// How much more a face's mouth must move during a speaker's turns than at
// the shot's other times, in units of the shot's mean movement, for the
// speaker to be linked to it. A listener who nods moves about as much in
// and out of the turns; the speaker's own mouth moves several times more.
constexpr double leastLink = 0.25;
// Points of a speaker's turns (and of the other times) a link rests on at
// least.
constexpr std::size_t leastPoints = 3;

// The face `face`'s centre at source time t of `shot`, straight between
// its points.
double faceCentreAt(const CameraShot& shot, const CameraFace& face, double t) {
    const auto& c = face.centres;
    const double x = std::max(0.0, (t - shot.start) / shot.step);
    const auto i = static_cast<std::size_t>(std::floor(x));
    if (i + 1 >= c.size()) return c.back();
    const double k = x - static_cast<double>(i);
    return c[i] + (c[i + 1] - c[i]) * k;
}

// Which speaker holds each of the shot's points (-1: nobody); `turns`
// sorted by start.
std::vector<int> speakerAtPoints(const CameraShot& shot, std::size_t n, const std::vector<SpeakerTurn>& turns) {
    std::vector<int> who(n, -1);
    for (const auto& turn : turns) {
        if (turn.end <= shot.start || turn.start >= shot.end || turn.speaker < 0) continue;
        const double from = std::ceil((turn.start - shot.start) / shot.step - 1e-9);
        const double to = std::ceil((turn.end - shot.start) / shot.step - 1e-9);  // the first point after it
        for (auto i = static_cast<std::size_t>(std::max(0.0, from)); i < n && static_cast<double>(i) < to; ++i)
            who[i] = turn.speaker;
    }
    return who;
}

// Each speaker's face in the shot, for the speakers told apart.
std::map<int, int> links(const CameraShot& shot, const std::vector<int>& who) {
    std::set<int> speakers(who.begin(), who.end());
    speakers.erase(-1);
    std::map<int, int> out;
    // The shot's own scale: the mean movement of every mouth seen.
    double total = 0;
    std::size_t seen = 0;
    for (const auto& f : shot.faces)
        for (double m : f.mouth)
            if (m >= 0) {
                total += m;
                ++seen;
            }
    if (seen == 0 || !(total / static_cast<double>(seen) > 1e-6)) return out;
    const double scale = total / static_cast<double>(seen);
    // A speaker who holds (nearly) the whole shot has no other times to be
    // weighed against: their face is the one whose mouth moves most then,
    // against the others'.
    for (int s : speakers) {
        std::vector<double> in(shot.faces.size(), 0), outside(shot.faces.size(), 0);
        std::vector<std::size_t> nIn(shot.faces.size(), 0), nOut(shot.faces.size(), 0);
        for (std::size_t f = 0; f < shot.faces.size(); ++f) {
            const auto& mouth = shot.faces[f].mouth;
            for (std::size_t i = 0; i < who.size() && i < mouth.size(); ++i) {
                if (mouth[i] < 0) continue;
                if (who[i] == s) {
                    in[f] += mouth[i];
                    ++nIn[f];
                } else {
                    outside[f] += mouth[i];
                    ++nOut[f];
                }
            }
            if (nIn[f] > 0) in[f] /= static_cast<double>(nIn[f]);
            if (nOut[f] > 0) outside[f] /= static_cast<double>(nOut[f]);
        }
        double best = leastLink;
        for (std::size_t f = 0; f < shot.faces.size(); ++f) {
            if (nIn[f] < leastPoints) continue;
            double against = outside[f];
            if (nOut[f] < leastPoints) {
                against = -INFINITY;
                for (std::size_t g = 0; g < shot.faces.size(); ++g)
                    if (g != f && nIn[g] >= leastPoints) against = std::max(against, in[g]);
                if (!std::isfinite(against)) continue;
            }
            const double score = (in[f] - against) / scale;
            if (score > best) {
                best = score;
                out[s] = static_cast<int>(f);
            }
        }
    }
    return out;
}

// The pieces of a shot of several faces that frame whoever speaks.
std::vector<CameraShot> speaking(const CameraShot& shot, const std::vector<SpeakerTurn>& turns, double hold) {
    std::size_t n = 0;
    for (const auto& f : shot.faces) n = std::max(n, f.mouth.size());
    const std::map<int, int> link = links(shot, speakerAtPoints(shot, n, turns));

    // Where each linked turn begins, the crop cuts to its face; before the
    // first it is already there, and between turns it stays.
    struct Placement {
        double start;
        int face;
    };
    std::vector<Placement> placed;
    for (const auto& turn : turns) {
        if (turn.end <= shot.start || turn.start >= shot.end || turn.speaker < 0) continue;
        const auto linked = link.find(turn.speaker);
        if (linked == link.end()) continue;
        if (placed.empty())
            placed.push_back({shot.start, linked->second});
        else if (placed.back().face != linked->second)
            placed.push_back({std::max(turn.start, placed.back().start), linked->second});
    }
    if (placed.empty()) return {shot};
    // A face held shorter than `hold` gives its time to the one before it
    // (the first, to the one after), shortest first, until each is held
    // long enough; neighbours of the same face become one.
    auto length = [&](std::size_t i) {
        return (i + 1 < placed.size() ? placed[i + 1].start : shot.end) - placed[i].start;
    };
    while (placed.size() > 1) {
        std::size_t shortest = 0;
        for (std::size_t i = 1; i < placed.size(); ++i)
            if (length(i) < length(shortest)) shortest = i;
        if (length(shortest) >= hold && length(shortest) > 0) break;
        if (shortest == 0) placed[1].start = placed[0].start;
        placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(shortest));
        for (std::size_t i = placed.size() - 1; i > 0; --i)
            if (placed[i].face == placed[i - 1].face) placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(i));
    }
    std::vector<CameraShot> out;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        CameraShot piece;
        piece.start = placed[i].start;
        piece.end = i + 1 < placed.size() ? placed[i + 1].start : shot.end;
        piece.step = shot.step;
        const CameraFace& face = shot.faces[static_cast<std::size_t>(placed[i].face)];
        if (!face.centres.empty()) {
            const auto points = static_cast<std::size_t>(std::ceil((piece.end - piece.start) / piece.step - 1e-9)) + 1;
            for (std::size_t k = 0; k < points; ++k)
                piece.centres.push_back(
                    rounded(faceCentreAt(shot, face, piece.start + static_cast<double>(k) * piece.step)));
        }
        out.push_back(std::move(piece));
    }
    return out;
}

}  // namespace

CameraPath forTurns(const CameraPath& path, const std::vector<SpeakerTurn>& turns, double hold) {
    const bool any = std::any_of(path.shots.begin(), path.shots.end(),
                                 [](const CameraShot& s) { return s.faces.size() >= 2 && !s.manual; });
    if (!path.follow || !any || turns.empty()) return path;
    std::vector<SpeakerTurn> sorted;
    for (const auto& t : turns)
        if (finite(t.start) && finite(t.end) && t.end > t.start) sorted.push_back(t);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SpeakerTurn& a, const SpeakerTurn& b) { return a.start < b.start; });
    if (!finite(hold) || hold < 0) hold = 0;
    CameraPath out{path.follow, {}};
    for (const auto& shot : path.shots) {
        if (shot.manual || shot.faces.size() < 2 || !(shot.step > 0)) {
            out.shots.push_back(shot);
            continue;
        }
        for (auto& piece : speaking(shot, sorted, hold)) out.shots.push_back(std::move(piece));
    }
    return out;
}

const CameraShot* shotAt(const CameraPath& path, double t) {
    if (!finite(t)) return nullptr;
    auto it = std::upper_bound(path.shots.begin(), path.shots.end(), t,
                               [](double v, const CameraShot& s) { return v < s.start; });
    if (it == path.shots.begin()) return nullptr;
    const CameraShot& s = *(it - 1);
    // The last shot's end still shows its last picture.
    const bool lastShot = it == path.shots.end();
    return t < s.end || (lastShot && t <= s.end + 1e-6) ? &s : nullptr;
}

double centreAt(const CameraPath& path, double t) {
    if (!path.follow) return 0.5;
    const CameraShot* s = shotAt(path, t);
    if (!s) return 0.5;
    if (s->manual) return std::clamp(*s->manual, 0.0, 1.0);
    if (s->centres.empty() || !(s->step > 0)) return 0.5;
    const double x = std::max(0.0, (t - s->start) / s->step);
    const auto i = static_cast<std::size_t>(std::floor(x));
    if (i + 1 >= s->centres.size()) return s->centres.back();
    const double k = x - static_cast<double>(i);
    return s->centres[i] + (s->centres[i + 1] - s->centres[i]) * k;
}

CameraPath shifted(CameraPath path, double offset) {
    for (auto& s : path.shots) {
        s.start += offset;
        s.end += offset;
    }
    return path;
}

std::vector<CameraShot> withFound(const CameraPath& path, std::vector<CameraShot> found, double from, double to) {
    constexpr double slack = 1e-3;
    for (CameraShot& s : found)
        if (const CameraShot* before = shotAt(path, s.start);
            before && before->manual && std::abs(before->start - s.start) < slack)
            s.manual = before->manual;
    std::vector<CameraShot> out;
    for (const CameraShot& s : path.shots)
        if (s.end <= from + slack) out.push_back(s);
    out.insert(out.end(), found.begin(), found.end());
    for (const CameraShot& s : path.shots)
        if (s.start >= to - slack) out.push_back(s);
    return out;
}

std::string label(const CameraShot& shot) {
    std::string text = timeLabel(shot.start, true) + "\u2013" + timeLabel(shot.end, true) + "  ";
    if (shot.manual) {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int>(std::lround(*shot.manual * 100)));
        return text + "placed at " + std::string(buf, r.ptr) + " %";
    }
    if (shot.faces.size() >= 2) return text + "followed, " + std::to_string(shot.faces.size()) + " faces";
    return text + (shot.centres.empty() ? "centred" : "followed");
}

}  // namespace Camera

}  // namespace orvana
