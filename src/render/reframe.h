// Output canvas geometry. The canvas is the picture an export or the preview
// produces; its size follows from the chosen output shape and the length of
// its shorter side, and the source video is placed on it according to the
// fill mode. All functions are pure and total: unusable inputs (zero or
// negative sizes, NaN) give a sensible whole-canvas or 16:9 answer.
#pragma once

#include "model/geometry.h"
#include "model/project.h"

namespace orvana {

// The EXIF orientation tag (raw values 1…8) that, applied to a stored
// frame, shows it upright.
enum class Orientation : int {
    up = 1,
    upMirrored = 2,
    down = 3,
    downMirrored = 4,
    leftMirrored = 5,
    right = 6,
    rightMirrored = 7,
    left = 8
};

namespace Reframe {

// The canvas for an output shape. `shortSide` is the shorter side in pixels
// (720 preview, 1080 or 2160 export); `source` is the upright source size,
// used only by Aspect::original. Both sides come out even, 2…8192.
[[nodiscard]] Size canvasSize(Aspect aspect, double shortSide, Size source);

// Where the upright source picture goes on the canvas, origin at the top
// left: `fill` covers the canvas (cut at two edges), `fit` and `blur` show
// the whole picture, centred. A source without area takes the whole canvas.
// `centreX` (fill only) is where across the source the crop looks, 0 the
// left edge and 1 the right, as a camera path gives it: the picture moves
// sideways to put that point in the canvas's middle, but never so far that
// the canvas shows past its edge; a picture no wider than the canvas stays
// centred. Anything but a number counts as the middle.
[[nodiscard]] Rect videoRect(Size source, Size canvas, FillMode mode, double centreX = 0.5);

// The orientation that undoes a track's display transform: its rotation in
// quarter turns, and whether it mirrors (negative determinant).
[[nodiscard]] Orientation orientation(const AffineTransform& t);

}  // namespace Reframe
}  // namespace orvana
