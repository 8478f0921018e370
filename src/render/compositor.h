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
#include "render/yuv.h"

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

    // The same frame straight into an encoder's 4:2:0 picture (even sides),
    // as render() and toYuv420() would make it within the rounding of one
    // conversion: the source scaled into the planes, the backdrop enlarged
    // plane by plane, the caption drawn into the rows it touches and blended
    // there. Sources placesAsYuv() refuses are composed by render().
    void render(YuvView out, const AVFrame* source, const CaptionInstruction& instruction, double time);

    [[nodiscard]] CaptionPainter& painter() { return painter_; }

private:
    template <class View, class Enlarger, class Placer>
    void picture(View out, Size canvas, const AVFrame* source, const CaptionInstruction& instruction, double time,
                 Enlarger& enlarger, Placer& placer);
    // The backdrop of the blurred fill at a quarter of the canvas, blurred
    // and graded; the rows the picture covers (skipFrom…skipTo) need none.
    const PixelView& backdrop(Size canvas, const AVFrame& source, const CaptionInstruction& instruction, Rect front,
                              int& skipFrom, int& skipTo);

    CaptionPainter painter_;
    PicturePlacer foreground_;
    PicturePlacer backdropPlacer_;
    Backdrop backdrop_;
    PixelBuffer quarter_;
    PixelView quarterView_;
    YuvPlacer yuvPlacer_;
    YuvEnlarger yuvEnlarger_;
    PixelBuffer whole_;  // the frame in BGRA, for sources composed by render()
    PixelBuffer strip_;  // the rows a caption touches
};

}  // namespace orvana
