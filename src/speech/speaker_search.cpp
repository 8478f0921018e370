#include "speech/speaker_search.h"

#include "model/error.h"
#include "speech/models.h"
#include "speech/pocketsphinx.h"
#include "speech/worker.h"
#include "video/pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

namespace orvana::SpeakerSearch {

namespace fs = std::filesystem;

namespace {

// The cepstra c1…c12: c0 is the frame's loudness, which tells more about
// the microphone's distance than about the voice.
constexpr int D = 12;
using Vec = std::array<double, D>;
constexpr double frameShift = 0.01;   // seconds between frames (the front end's -frate 100)
constexpr double frameLength = 0.0256;  // seconds a frame covers (410 samples at 16 kHz)

// How the search decides, tuned with bench/speakers.py. The penalty weights
// are for the Bayesian information criterion's count of parameters; at 1
// it is the textbook criterion, above 1 it asks for more evidence before
// calling two stretches two voices. The criterion's evidence grows with the
// frames, so that two long stretches of one voice that say different
// things would always come out as two voices: a voice's frames count for
// at most `most` of them, which turns the test into one of how far apart
// the voices are rather than of how much was said.
struct Tuning {
    int window = 150;            // frames each side of a candidate change
    int step = 10;               // frames between candidates
    double changePenalty = 1.0;  // for cutting a stretch where the voice changes
    double mergePenalty = 2.5;   // for keeping two voices apart
    int mixtures = 8;            // Gaussians a voice's mixture has
    double switchCost = 40;      // nats a change of speaker costs in the Viterbi pass
    int minTurn = 100;           // frames (1 s) the shortest turn holds
    double quietShare = 0.1;     // the quietest share of the frames, left out
    double leastShare = 0.03;    // a voice with less of the speech is given to the others
    double most = 1000;          // frames (10 s) a voice's evidence counts for at most
};
constexpr Tuning tuning;

// Sufficient statistics of a set of frames: count, sums and sums of products.
struct Stats {
    double n = 0;
    Vec sum{};
    std::array<double, D * D> products{};

    void add(const float* x) {
        n += 1;
        for (int i = 0; i < D; ++i) {
            sum[i] += x[i];
            for (int j = i; j < D; ++j) products[i * D + j] += double(x[i]) * x[j];
        }
    }
    Stats& operator+=(const Stats& o) {
        n += o.n;
        for (int i = 0; i < D; ++i) sum[i] += o.sum[i];
        for (int i = 0; i < D * D; ++i) products[i] += o.products[i];
        return *this;
    }
    Stats& operator-=(const Stats& o) {
        n -= o.n;
        for (int i = 0; i < D; ++i) sum[i] -= o.sum[i];
        for (int i = 0; i < D * D; ++i) products[i] -= o.products[i];
        return *this;
    }
    friend Stats operator+(Stats a, const Stats& b) { return a += b; }
    friend Stats operator-(Stats a, const Stats& b) { return a -= b; }
};

// The log-determinant of the frames' covariance (maximum likelihood), with a
// small ridge so that a short stretch cannot make it -infinity.
double logDet(const Stats& s) {
    if (s.n < 2) return 0;
    std::array<double, D * D> c{};
    for (int i = 0; i < D; ++i)
        for (int j = i; j < D; ++j) {
            const double v = s.products[i * D + j] / s.n - (s.sum[i] / s.n) * (s.sum[j] / s.n);
            c[i * D + j] = c[j * D + i] = v;
        }
    for (int i = 0; i < D; ++i) c[i * D + i] += 1e-3;
    // Cholesky in place.
    double result = 0;
    for (int j = 0; j < D; ++j) {
        double d = c[j * D + j];
        for (int k = 0; k < j; ++k) d -= c[j * D + k] * c[j * D + k];
        if (d <= 1e-12) d = 1e-12;
        const double l = std::sqrt(d);
        c[j * D + j] = l;
        result += 2 * std::log(l);
        for (int i = j + 1; i < D; ++i) {
            double v = c[i * D + j];
            for (int k = 0; k < j; ++k) v -= c[i * D + k] * c[j * D + k];
            c[i * D + j] = v / l;
        }
    }
    return result;
}

constexpr double parameters = D + D * (D + 1) / 2.0;

// How much better two Gaussians explain a and b than one does, less the
// criterion's price for the second: above 0, two voices.
double deltaBic(Stats a, Stats b, double logDetA, double logDetB, double penalty) {
    for (Stats* s : {&a, &b})
        if (s->n > tuning.most) {
            const double k = tuning.most / s->n;
            s->n *= k;
            for (auto& v : s->sum) v *= k;
            for (auto& v : s->products) v *= k;
        }
    const Stats both = a + b;
    return 0.5 * (both.n * logDet(both) - a.n * logDetA - b.n * logDetB) -
           penalty * 0.5 * parameters * std::log(both.n);
}

// The frames the search works on, in time order, each with the stretch it is in.
struct Frames {
    std::vector<float> x;       // frames × D, normalised to zero mean and unit variance
    std::vector<double> time;   // source seconds of each frame's centre
    std::vector<int> stretch;   // the stretch of speech it belongs to
    [[nodiscard]] std::size_t size() const { return time.size(); }
    [[nodiscard]] const float* at(std::size_t f) const { return x.data() + f * D; }
};

Frames frames(const Cepstra& c) {
    Frames out;
    if (c.width < D + 1) return out;
    std::vector<float> energy;
    for (const auto& s : c.stretches)
        for (std::size_t i = 0; i + c.width <= s.values.size(); i += c.width) energy.push_back(s.values[i]);
    if (energy.empty()) return out;
    std::vector<float> sorted = energy;
    const auto k = static_cast<std::size_t>(tuning.quietShare * double(sorted.size()));
    std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
    const float quiet = sorted[k];
    for (std::size_t si = 0; si < c.stretches.size(); ++si) {
        const auto& s = c.stretches[si];
        const std::size_t count = s.values.size() / c.width;
        for (std::size_t i = 0; i < count; ++i) {
            const float* v = s.values.data() + i * c.width;
            if (v[0] < quiet || !std::isfinite(v[0])) continue;
            bool finite = true;
            for (int d = 1; d <= D; ++d) finite = finite && std::isfinite(v[d]);
            if (!finite) continue;
            out.x.insert(out.x.end(), v + 1, v + 1 + D);
            out.time.push_back(s.start + double(i) * frameShift + frameLength / 2);
            out.stretch.push_back(int(si));
        }
    }
    const std::size_t n = out.size();
    if (n == 0) return out;
    Vec mean{}, var{};
    for (std::size_t f = 0; f < n; ++f)
        for (int d = 0; d < D; ++d) mean[d] += out.x[f * D + d];
    for (auto& m : mean) m /= double(n);
    for (std::size_t f = 0; f < n; ++f)
        for (int d = 0; d < D; ++d) var[d] += std::pow(out.x[f * D + d] - mean[d], 2);
    for (int d = 0; d < D; ++d) var[d] = std::sqrt(std::max(var[d] / double(n), 1e-6));
    for (std::size_t f = 0; f < n; ++f)
        for (int d = 0; d < D; ++d) out.x[f * D + d] = float((out.x[f * D + d] - mean[d]) / var[d]);
    return out;
}

// [begin, end) of frames.
struct Range {
    std::size_t begin = 0, end = 0;
};

// The runs of frames of one stretch each.
std::vector<Range> stretchRanges(const Frames& fr) {
    std::vector<Range> out;
    for (std::size_t f = 0; f < fr.size(); ++f) {
        if (out.empty() || fr.stretch[f] != fr.stretch[out.back().begin]) out.push_back({f, f});
        out.back().end = f + 1;
    }
    return out;
}

// A stretch cut where the voice seems to change: at each candidate the
// frames a window before and after are tested as one voice or two, and a
// peak of that test above 0 is a change. Generous: the clustering joins
// what belongs together again.
std::vector<Range> pieces(const Frames& fr, Range r) {
    const std::size_t n = r.end - r.begin;
    const auto w = static_cast<std::size_t>(tuning.window);
    if (n < 2 * w) return {r};
    std::vector<Stats> prefix(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i];
        prefix[i + 1].add(fr.at(r.begin + i));
    }
    std::vector<std::pair<std::size_t, double>> scores;
    for (std::size_t t = w; t + w <= n; t += tuning.step) {
        const Stats a = prefix[t] - prefix[t - w];
        const Stats b = prefix[t + w] - prefix[t];
        scores.emplace_back(t, deltaBic(a, b, logDet(a), logDet(b), tuning.changePenalty));
    }
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (scores[i].second <= 0) continue;
        bool peak = true;
        for (std::size_t j = 0; j < scores.size() && peak; ++j)
            if (j != i && std::abs(double(scores[j].first) - double(scores[i].first)) < double(w) &&
                (scores[j].second > scores[i].second || (scores[j].second == scores[i].second && j < i)))
                peak = false;
        if (peak) cuts.push_back(scores[i].first);
    }
    std::vector<Range> out;
    std::size_t begin = r.begin;
    for (const std::size_t c : cuts) {
        out.push_back({begin, r.begin + c});
        begin = r.begin + c;
    }
    out.push_back({begin, r.end});
    return out;
}

Stats statsOf(const Frames& fr, Range r) {
    Stats s;
    for (std::size_t f = r.begin; f < r.end; ++f) s.add(fr.at(f));
    return s;
}

// Agglomerative clustering of the pieces: the two closest voices by the
// criterion are joined while joining them is the better explanation (or
// while there are more than `most`). Returns each piece's voice, numbered
// from 0.
std::vector<int> cluster(std::vector<Stats> stats, int most, std::stop_token stop) {
    const std::size_t n = stats.size();
    std::vector<int> label(n);
    std::iota(label.begin(), label.end(), 0);
    std::vector<bool> alive(n, true);
    std::vector<double> ld(n);
    for (std::size_t i = 0; i < n; ++i) ld[i] = logDet(stats[i]);
    std::vector<double> score(n * n, 0);
    auto compute = [&](std::size_t i, std::size_t j) {
        score[i * n + j] = score[j * n + i] = deltaBic(stats[i], stats[j], ld[i], ld[j], tuning.mergePenalty);
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) compute(i, j);
    std::size_t left = n;
    while (left > 1 && !stop.stop_requested()) {
        double best = std::numeric_limits<double>::infinity();
        std::size_t bi = 0, bj = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!alive[i]) continue;
            for (std::size_t j = i + 1; j < n; ++j)
                if (alive[j] && score[i * n + j] < best) best = score[i * n + j], bi = i, bj = j;
        }
        if (best >= 0 && (most <= 0 || int(left) <= most)) break;
        stats[bi] += stats[bj];
        ld[bi] = logDet(stats[bi]);
        alive[bj] = false;
        for (auto& l : label)
            if (l == int(bj)) l = int(bi);
        --left;
        for (std::size_t k = 0; k < n; ++k)
            if (alive[k] && k != bi) compute(bi, k);
    }
    // Number the voices from 0.
    std::vector<int> number(n, -1);
    int next = 0;
    for (auto& l : label) {
        if (number[std::size_t(l)] < 0) number[std::size_t(l)] = next++;
        l = number[std::size_t(l)];
    }
    return label;
}

// A mixture of diagonal Gaussians for one voice.
struct Mixture {
    struct Part {
        double logWeight = 0;
        Vec mean{};
        Vec precision{};  // 1 / variance
        double constant = 0;  // log of the normalising factor
    };
    std::vector<Part> parts;

    [[nodiscard]] double logLikelihood(const float* x) const {
        double best = -std::numeric_limits<double>::infinity();
        std::array<double, 64> terms{};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const auto& p = parts[k];
            double e = 0;
            for (int d = 0; d < D; ++d) {
                const double v = x[d] - p.mean[d];
                e += v * v * p.precision[d];
            }
            terms[k] = p.logWeight + p.constant - 0.5 * e;
            best = std::max(best, terms[k]);
        }
        double sum = 0;
        for (std::size_t k = 0; k < parts.size(); ++k) sum += std::exp(terms[k] - best);
        return best + std::log(sum);
    }
};

void finish(Mixture::Part& p, const Vec& variance) {
    p.constant = -0.5 * D * std::log(2 * M_PI);
    for (int d = 0; d < D; ++d) {
        const double v = std::max(variance[d], 1e-2);
        p.precision[d] = 1 / v;
        p.constant -= 0.5 * std::log(v);
    }
}

// A mixture learnt from the frames by expectation–maximisation, started
// from frames spread evenly over them (so the result does not depend on
// chance).
Mixture train(const Frames& fr, const std::vector<std::size_t>& chosen) {
    Mixture m;
    const std::size_t n = chosen.size();
    if (n == 0) return m;
    const int k = int(std::clamp<std::size_t>(n / 200, 1, std::size_t(tuning.mixtures)));
    Vec mean{}, variance{};
    for (const auto f : chosen)
        for (int d = 0; d < D; ++d) mean[d] += fr.at(f)[d];
    for (auto& v : mean) v /= double(n);
    for (const auto f : chosen)
        for (int d = 0; d < D; ++d) variance[d] += std::pow(fr.at(f)[d] - mean[d], 2);
    for (auto& v : variance) v /= double(n);
    m.parts.resize(std::size_t(k));
    for (int c = 0; c < k; ++c) {
        auto& p = m.parts[std::size_t(c)];
        p.logWeight = -std::log(double(k));
        const float* x = fr.at(chosen[(std::size_t(c) * n + n / 2) / std::size_t(k)]);
        for (int d = 0; d < D; ++d) p.mean[d] = 0.5 * (x[d] + mean[d]);
        finish(p, variance);
    }
    std::vector<double> resp(static_cast<std::size_t>(k));
    for (int iteration = 0; iteration < 6; ++iteration) {
        std::vector<double> weight(static_cast<std::size_t>(k), 1e-9);
        std::vector<Vec> sums(std::size_t(k), Vec{}), squares(std::size_t(k), Vec{});
        for (const auto f : chosen) {
            const float* x = fr.at(f);
            double best = -std::numeric_limits<double>::infinity();
            for (int c = 0; c < k; ++c) {
                const auto& p = m.parts[std::size_t(c)];
                double e = 0;
                for (int d = 0; d < D; ++d) e += std::pow(x[d] - p.mean[d], 2) * p.precision[d];
                resp[std::size_t(c)] = p.logWeight + p.constant - 0.5 * e;
                best = std::max(best, resp[std::size_t(c)]);
            }
            double total = 0;
            for (auto& r : resp) total += (r = std::exp(r - best));
            for (int c = 0; c < k; ++c) {
                const double r = resp[std::size_t(c)] / total;
                weight[std::size_t(c)] += r;
                for (int d = 0; d < D; ++d) {
                    sums[std::size_t(c)][d] += r * x[d];
                    squares[std::size_t(c)][d] += r * x[d] * x[d];
                }
            }
        }
        for (int c = 0; c < k; ++c) {
            auto& p = m.parts[std::size_t(c)];
            const double w = weight[std::size_t(c)];
            p.logWeight = std::log(w / double(n));
            Vec v{};
            for (int d = 0; d < D; ++d) {
                p.mean[d] = sums[std::size_t(c)][d] / w;
                v[d] = squares[std::size_t(c)][d] / w - p.mean[d] * p.mean[d];
            }
            finish(p, v);
        }
    }
    return m;
}

// The frames of each voice, at most `most` of them spread evenly over its
// speech, for learning its mixture.
std::vector<std::vector<std::size_t>> framesOf(const std::vector<int>& label, int voices, std::size_t most) {
    std::vector<std::vector<std::size_t>> all(static_cast<std::size_t>(voices));
    for (std::size_t f = 0; f < label.size(); ++f)
        if (label[f] >= 0) all[std::size_t(label[f])].push_back(f);
    for (auto& v : all) {
        if (v.size() <= most) continue;
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < most; ++i) kept.push_back(v[i * v.size() / most]);
        v = std::move(kept);
    }
    return all;
}

// Each frame's voice again: a mixture learnt for each voice from the frames
// it holds now scores every frame, and a Viterbi pass through each stretch
// picks the voices with a price on every change; then a turn shorter than
// the shortest allowed goes to the neighbour that explains it better.
std::vector<int> resegment(const Frames& fr, const std::vector<Range>& stretches, std::vector<int> label,
                           int voices, std::stop_token stop) {
    if (voices < 2) return label;
    const auto chosen = framesOf(label, voices, 30000);
    std::vector<Mixture> models;
    for (const auto& c : chosen) models.push_back(train(fr, c));
    const std::size_t V = std::size_t(voices);
    std::vector<double> score(fr.size() * V);
    for (std::size_t f = 0; f < fr.size(); ++f)
        for (std::size_t v = 0; v < V; ++v)
            score[f * V + v] = models[v].parts.empty() ? -1e30 : models[v].logLikelihood(fr.at(f));
    for (const auto& r : stretches) {
        if (stop.stop_requested()) return label;
        const std::size_t n = r.end - r.begin;
        std::vector<double> best(V), next(V);
        std::vector<int> from(n * V);
        for (std::size_t v = 0; v < V; ++v) best[v] = score[r.begin * V + v];
        for (std::size_t i = 1; i < n; ++i) {
            std::size_t top = 0;
            for (std::size_t v = 1; v < V; ++v)
                if (best[v] > best[top]) top = v;
            for (std::size_t v = 0; v < V; ++v) {
                const bool change = best[top] - tuning.switchCost > best[v];
                next[v] = (change ? best[top] - tuning.switchCost : best[v]) + score[(r.begin + i) * V + v];
                from[i * V + v] = int(change ? top : v);
            }
            std::swap(best, next);
        }
        std::size_t v = std::size_t(std::max_element(best.begin(), best.end()) - best.begin());
        for (std::size_t i = n; i-- > 0;) {
            label[r.begin + i] = int(v);
            if (i > 0) v = std::size_t(from[i * V + v]);
        }
        // Turns too short to be turns join a neighbour.
        for (bool changed = true; changed;) {
            changed = false;
            std::vector<Range> runs;
            for (std::size_t f = r.begin; f < r.end; ++f) {
                if (runs.empty() || label[f] != label[runs.back().begin]) runs.push_back({f, f});
                runs.back().end = f + 1;
            }
            if (runs.size() < 2) break;
            std::size_t shortest = 0;
            for (std::size_t i = 1; i < runs.size(); ++i)
                if (runs[i].end - runs[i].begin < runs[shortest].end - runs[shortest].begin) shortest = i;
            const Range s = runs[shortest];
            if (s.end - s.begin >= std::size_t(tuning.minTurn)) break;
            auto total = [&](int voice) {
                double t = 0;
                for (std::size_t f = s.begin; f < s.end; ++f) t += score[f * V + std::size_t(voice)];
                return t;
            };
            int into = shortest > 0 ? label[runs[shortest - 1].begin] : label[runs[shortest + 1].begin];
            if (shortest > 0 && shortest + 1 < runs.size()) {
                const int after = label[runs[shortest + 1].begin];
                if (total(after) > total(into)) into = after;
            }
            for (std::size_t f = s.begin; f < s.end; ++f) label[f] = into;
            changed = true;
        }
    }
    return label;
}

// The voices numbered from 0 in the order they are used, and their count.
int renumber(std::vector<int>& label) {
    std::vector<int> number;
    for (auto& l : label) {
        if (l < 0) continue;
        if (std::size_t(l) >= number.size()) number.resize(std::size_t(l) + 1, -1);
        if (number[std::size_t(l)] < 0)
            number[std::size_t(l)] = int(std::count_if(number.begin(), number.end(), [](int x) { return x >= 0; }));
        l = number[std::size_t(l)];
    }
    return int(std::count_if(number.begin(), number.end(), [](int x) { return x >= 0; }));
}

// Joins voices while the criterion says they are one (or while there are
// more than `most`), judged on all the frames each holds now.
int joinVoices(const Frames& fr, std::vector<int>& label, int voices, int most, std::stop_token stop) {
    std::vector<Stats> stats(static_cast<std::size_t>(voices));
    for (std::size_t f = 0; f < fr.size(); ++f) stats[std::size_t(label[f])].add(fr.at(f));
    const auto into = cluster(stats, most, stop);
    for (auto& l : label) l = into[std::size_t(l)];
    return renumber(label);
}

// Gives the frames of a voice with too little of the speech to the voice
// that was the next best for its pieces.
int dropSmall(std::vector<int>& label, int voices) {
    std::vector<std::size_t> count(static_cast<std::size_t>(voices));
    for (const int l : label) ++count[std::size_t(l)];
    const std::size_t least = std::max<std::size_t>(std::size_t(tuning.leastShare * double(label.size())), 300);
    int biggest = int(std::max_element(count.begin(), count.end()) - count.begin());
    bool any = false;
    for (auto& l : label)
        if (count[std::size_t(l)] < least) l = -1, any = true;
    if (!any) return voices;
    // A dropped frame takes the voice of the nearest kept frame before it
    // (or after it, at the start).
    int last = -1;
    for (auto& l : label) {
        if (l >= 0) last = l;
        else if (last >= 0) l = last;
    }
    for (auto& l : label)
        if (l < 0) l = biggest;
    return renumber(label);
}

}  // namespace

std::vector<SpeakerTurn> turns(const Cepstra& cepstra, const Options& options, std::stop_token stop) {
    const Frames fr = frames(cepstra);
    if (fr.size() == 0) return {};
    const int most = options.count > 0 ? std::min(options.count, Speakers::most) : Speakers::most;
    const auto stretches = stretchRanges(fr);

    std::vector<Range> all;
    for (const auto& r : stretches) {
        if (stop.stop_requested()) return {};
        for (const auto& p : pieces(fr, r)) all.push_back(p);
    }
    std::vector<Stats> stats;
    for (const auto& p : all) stats.push_back(statsOf(fr, p));
    const auto voiceOf = cluster(std::move(stats), most, stop);
    std::vector<int> label(fr.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t f = all[i].begin; f < all[i].end; ++f) label[f] = voiceOf[i];
    int voices = renumber(label);
    voices = dropSmall(label, voices);
    for (int pass = 0; pass < 2 && voices > 1; ++pass) {
        label = resegment(fr, stretches, std::move(label), voices, stop);
        voices = renumber(label);
        voices = joinVoices(fr, label, voices, most, stop);
        voices = dropSmall(label, voices);
    }
    if (stop.stop_requested()) return {};

    // Runs of one voice, from the first frame's start to the last one's end;
    // consecutive turns of one voice become one.
    std::vector<SpeakerTurn> out;
    for (std::size_t f = 0; f < fr.size(); ++f) {
        const double start = fr.time[f] - frameShift / 2, end = fr.time[f] + frameShift / 2;
        if (!out.empty() && out.back().speaker == label[f] &&
            (fr.stretch[f] == fr.stretch[f - 1] || start - out.back().end < 2.0)) {
            out.back().end = end;
            continue;
        }
        if (!out.empty() && start < out.back().end) out.back().end = start;
        out.push_back({start, end, label[f]});
    }
    // Where the quiet frames left out made a sliver of a gap between two
    // voices' turns, the first one reaches to the next.
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i].start > out[i - 1].end && out[i].start - out[i - 1].end < 0.05)
            out[i - 1].end = out[i].start;
    return out;
}

namespace {

// The stretches of speech the lines' words make: words less than a quarter
// of a second apart are one stretch.
std::vector<std::pair<double, double>> speechStretches(const std::vector<CaptionLine>& lines) {
    std::vector<std::pair<double, double>> words;
    for (const auto& l : lines)
        for (const auto& w : l.words)
            if (w.end > w.start && std::isfinite(w.start) && std::isfinite(w.end) && w.start >= 0)
                words.emplace_back(w.start, w.end);
    std::sort(words.begin(), words.end());
    std::vector<std::pair<double, double>> out;
    for (const auto& [s, e] : words) {
        if (!out.empty() && s - out.back().second < 0.25) out.back().second = std::max(out.back().second, e);
        else out.emplace_back(s, e);
    }
    return out;
}

struct TemporaryFolder {
    fs::path path;
    TemporaryFolder() {
        std::string name = (fs::temp_directory_path() / "orvana-speakers-XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("The sound could not be read: no temporary folder");
        path = name;
    }
    ~TemporaryFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
};

// The acoustic model whose front end settings the cepstra are computed with:
// the first installed model's. Every model's front end hears voices alike.
fs::path acousticFolder() {
    for (const auto& m : findModels(standardModelRoots()))
        if (fs::exists(m.acoustic / "feat.params")) return m.acoustic;
    throw std::runtime_error("No speech model is installed, so voices cannot be told apart");
}

std::vector<float> readCepstra(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::int32_t count = 0;
    if (!in.read(reinterpret_cast<char*>(&count), sizeof count) || count < 0) return {};
    std::vector<float> values(static_cast<std::size_t>(count));
    in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
    if (!in) return {};
    return values;
}

}  // namespace

std::vector<SpeakerTurn> find(const fs::path& media, const std::vector<CaptionLine>& lines, const Options& options,
                              std::stop_token stop, const std::function<void(double)>& progress) {
    auto say = [&](double f) {
        if (progress) progress(f);
    };
    say(0);
    const auto stretches = speechStretches(lines);
    if (stretches.empty()) return {};
    const fs::path acoustic = acousticFolder();
    TemporaryFolder folder;
    fs::path wav;
    try {
        wav = VideoPipeline::extractAudio(media, stop);
    } catch (const Cancelled&) {
        return {};
    } catch (const CaptionError& e) {
        throw std::runtime_error(e.message());
    }
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ec;
            fs::remove(path, ec);
        }
    } removeWav{wav};
    if (stop.stop_requested()) return {};
    say(0.3);

    constexpr double rate = 16000;
    std::string command = fs::absolute(wav).string() + "\n";
    Cepstra cepstra;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const auto begin = static_cast<std::size_t>(std::llround(stretches[i].first * rate));
        const auto end = static_cast<std::size_t>(std::llround(stretches[i].second * rate));
        command += std::to_string(begin) + " " + std::to_string(end) + " " +
                   (folder.path / (std::to_string(i) + ".mfc")).string() + "\n";
        cepstra.stretches.push_back({double(begin) / rate, {}});
    }
    const std::vector<std::string> arguments{"--features", std::to_string(::getpid()), acoustic.string()};
    SpeechWorker::WorkerProcess worker(standardWorkerProgram(), arguments);
    worker.send(command);
    std::size_t done = 0;
    try {
        worker.readLines(stop, [&](std::string_view line) {
            if (line.starts_with("F ")) say(0.3 + 0.5 * double(++done) / double(stretches.size()));
        });
    } catch (const Cancelled&) {
        return {};
    }
    if (!worker.reap() && done < stretches.size())
        throw std::runtime_error(media.filename().string() + ": its sound could not be read");
    for (std::size_t i = 0; i < stretches.size(); ++i)
        cepstra.stretches[i].values = readCepstra(folder.path / (std::to_string(i) + ".mfc"));
    auto found = turns(cepstra, options, stop);
    say(1);
    return found;
}

}  // namespace orvana::SpeakerSearch
