#include "model/placement.h"

#include <algorithm>
#include <cmath>

namespace orvana::CaptionPlacement {

namespace {

// A "9:16" canvas made from a real source may be a pixel or two off.
constexpr double verticalRatio = 9.0 / 16.0 + 0.01;

// Where the block's centre is when its lower edge is on the bottom band.
double stop(const Covered& c, double blockHeight) { return 1 - c.bottom - std::max(blockHeight, 0.0) / 2; }

}  // namespace

std::optional<Covered> covered(Size canvas) {
    if (!(canvas.width > 0) || !(canvas.height > 0) || canvas.width / canvas.height > verticalRatio) return std::nullopt;
    // From the common layouts of the short-video apps (TikTok, Instagram
    // Reels, YouTube Shorts) on a 9:16 phone screen: the caption and
    // description block, the sound or channel line and the progress bar
    // under it fill about the lowest fifth of the picture; the column of
    // like, comment, share and profile buttons runs down the right edge,
    // about 15 % of the width, from a little below the middle (40 % down)
    // to that band.
    return Covered{.bottom = 0.20, .right = 0.15, .rightTop = 0.40};
}

double bottomY(Size canvas, double blockHeight, double standard) {
    const auto c = covered(canvas);
    if (!c || !std::isfinite(blockHeight)) return standard;
    return std::max(stop(*c, blockHeight), 0.65);
}

double dragged(Size canvas, double from, double wanted, double blockHeight) {
    const auto c = covered(canvas);
    if (!c || !std::isfinite(blockHeight) || !std::isfinite(from)) return wanted;
    const double edge = stop(*c, blockHeight);
    // A hair of slack: captions put on the stop by the Bottom position or
    // an earlier drag count as clear of the band.
    if (from > edge + 1e-6 || !(wanted > edge)) return wanted;
    return wanted - edge < passDistance ? edge : wanted;
}

}  // namespace orvana::CaptionPlacement
