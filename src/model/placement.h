// Where captions sit on a vertical video. The short-video apps that play
// 9:16 videos draw their own text and buttons over part of the picture: a
// caption under them is hard to read or hidden. This names those parts and
// keeps captions clear of the bottom one, unless the user puts them there
// on purpose. All values are fractions of the frame; y is the caption
// block's vertical centre, as CaptionStyle::y.
#pragma once

#include "model/geometry.h"

#include <optional>

namespace orvana::CaptionPlacement {

// The parts of the frame the apps cover, as fractions of its width and
// height: a band along the bottom and a column along the right edge.
struct Covered {
    double bottom = 0;    // the band's height
    double right = 0;     // the column's width
    double rightTop = 0;  // where the column starts, from the top; it ends on the band

    friend bool operator==(const Covered&, const Covered&) = default;
};

// The covered parts of a vertical canvas (9:16, or taller); none for other
// shapes, which these apps do not show full screen.
[[nodiscard]] std::optional<Covered> covered(Size canvas);

// How far past the bottom band's edge (a fraction of the frame's height) a
// drag must carry the captions to take them into the band.
inline constexpr double passDistance = 0.08;

// The y of the "Bottom" position for a caption block `blockHeight` tall (a
// fraction of the frame's height): `standard` on a canvas without covered
// parts, else the block just above the bottom band, but never above 0.65,
// which still reads as the bottom.
[[nodiscard]] double bottomY(Size canvas, double blockHeight, double standard);

// The y a drag gives: where the pointer wants the captions (`wanted`),
// except that captions that started the drag (`from`) clear of the bottom
// band stop with their lower edge on the band until the pointer is
// passDistance beyond that stop; then they follow it into the band.
// Captions already in the band, and canvases without one, follow the
// pointer throughout.
[[nodiscard]] double dragged(Size canvas, double from, double wanted, double blockHeight);

}  // namespace orvana::CaptionPlacement
