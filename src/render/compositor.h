// The caption compositor renders one output frame: the canvas in the
// scene's background colour, the source picture turned upright and placed
// by the fill mode (fit, fill, or fit over a blurred, darker, slightly more
// saturated copy that covers the canvas), then the caption of that moment
// drawn by the painter. The export and the preview both render through it,
// so what the user sees while editing is what the exported video holds.
#pragma once

#include "render/painter.h"
#include "render/picture.h"
#include "render/reframe.h"
#include "render/scene.h"

extern "C" {
struct AVFrame;
}

namespace orvana {

// What to draw over the whole composition: the scene (captions in
// composition time, style, fill) and how stored source frames are turned
// upright. Made once per change of the project, never changed after.
struct CaptionInstruction {
    RenderScene scene;
    Orientation orientation;

    CaptionInstruction(RenderScene scene, Orientation orientation)
        : scene(std::move(scene)), orientation(orientation) {}
};

// Renders frames one at a time; it owns the painter (with its font cache)
// and scratch memory, so one thread uses it at a time. Frames of a
// composition are rendered in order on that thread.
class CaptionCompositor {
public:
    CaptionCompositor();
    ~CaptionCompositor();
    CaptionCompositor(const CaptionCompositor&) = delete;
    CaptionCompositor& operator=(const CaptionCompositor&) = delete;

    // Renders into `out` (the canvas, premultiplied BGRA). `source` is the
    // decoded frame on screen at `time` (composition seconds) in any pixel
    // format, or null when there is none (the frame is then the background
    // with the caption). The source frame is only read.
    void render(PixelView out, const AVFrame* source, const CaptionInstruction& instruction, double time);

    [[nodiscard]] CaptionPainter& painter() { return painter_; }

private:
    CaptionPainter painter_;
    PicturePlacer foreground_;
    PicturePlacer backdropPlacer_;
    Backdrop backdrop_;
    PixelBuffer quarter_;
};

}  // namespace orvana
