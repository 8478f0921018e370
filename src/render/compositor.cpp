/*
 * Each render() overload composes a frame bottom up: background or blurred backdrop, then the
 * upright picture, then the caption. Both share picture(), a template that takes the enlarger and
 * placer matching the output's pixel layout; in blur mode it calls backdrop() first. The BGRA
 * overload lets Cairo draw the caption straight onto the frame, while the 4:2:0 overload draws it
 * into a separate strip and blends that in, or hands the whole frame to the BGRA overload and
 * converts the result. Scratch buffers are members reused from frame to frame, so calls must not
 * overlap.
 */
#include "render/compositor.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cairo.h>

#include <cmath>

namespace orvana {

namespace {
// The backdrop is blurred at a quarter of the canvas size (a sixteenth of
// the pixels) and enlarged again: a blur this wide hides the difference.
constexpr double backdropScale = 0.25;
constexpr double backdropSigma = 0.035;  // of the canvas's shorter side
constexpr double backdropBrightness = -0.08;
constexpr double backdropSaturation = 1.1;
}  // namespace

CaptionCompositor::CaptionCompositor() = default;
CaptionCompositor::~CaptionCompositor() = default;

// The returned view is the member quarterView_, overwritten by the next call, so it must be used
// up before then. skipFrom is inclusive and skipTo exclusive; both 0 means no row is skipped.
const PixelView& CaptionCompositor::backdrop(Size canvas, const AVFrame& source, const CaptionInstruction& instruction,
                                             Rect front, int& skipFrom, int& skipTo) {
    // Cover the canvas at quarter size, blur and grade; enlarged by the caller.
    const RGBA& bg = instruction.scene.background;
    const int width = static_cast<int>(canvas.width), height = static_cast<int>(canvas.height);
    // Rounded up so that four times the quarter size still reaches the canvas edge: a width of
    // 1082 gives 271, which enlarges to 1084.
    const int qw = (width + 3) / 4, qh = (height + 3) / 4;
    quarter_.resize(qw, qh);
    const Size upright = uprightSize(source.width, source.height, instruction.orientation);
    const Rect cover = Reframe::videoRect(upright, canvas, FillMode::fill);
    const Rect small{cover.x * backdropScale, cover.y * backdropScale, cover.width * backdropScale,
                     cover.height * backdropScale};
    quarterView_ = quarter_.view();
    // Alpha is forced to 1 whatever the scene's background holds, because picture() lays no
    // background under the backdrop.
    fill(quarterView_, bg.r, bg.g, bg.b, 1);
    backdropPlacer_.place(quarterView_, source, instruction.orientation, small, false);
    const double sigma = std::min(canvas.width, canvas.height) * backdropScale * backdropSigma;
    backdrop_.blurAndGrade(quarterView_, sigma, backdropBrightness, backdropSaturation);
    skipFrom = skipTo = 0;
    // Rows may be skipped only when the picture spans the full width; otherwise the backdrop shows
    // beside it. A row counts as covered when its centre lies inside: a picture from y 656.25 to
    // 1263.75 gives skipFrom 656 and skipTo 1264.
    if (front.minX() <= 0.5 && front.maxX() >= canvas.width - 0.5) {
        skipFrom = std::max(0, static_cast<int>(std::ceil(front.minY() - 0.5)));
        skipTo = std::min(height, static_cast<int>(std::floor(front.maxY() - 0.5)) + 1);
    }
    return quarterView_;
}

// The background, the backdrop and the picture, in either kind of frame.
template <class View, class Enlarger, class Placer>
void CaptionCompositor::picture(View out, Size canvas, const AVFrame* source, const CaptionInstruction& instruction,
                                double time, Enlarger& enlarger, Placer& placer) {
    const RGBA& bg = instruction.scene.background;
    if (!source || source->width <= 0 || source->height <= 0) {
        fill(out, bg.r, bg.g, bg.b, bg.a);
        return;
    }
    const FillMode fillMode = instruction.scene.fill;
    const Size upright = uprightSize(source->width, source->height, instruction.orientation);
    // Blur mode is placed as fit here, so the whole picture stays visible in front of its
    // backdrop.
    const Rect front = Reframe::videoRect(upright, canvas, fillMode == FillMode::fill ? FillMode::fill : FillMode::fit,
                                          Camera::centreAt(instruction.scene.camera, time));
    if (fillMode == FillMode::blur) {
        // The backdrop is opaque and covers the canvas, so no background is
        // needed under it, and rows the picture will cover are skipped.
        int skipFrom = 0, skipTo = 0;
        const PixelView& q = backdrop(canvas, *source, instruction, front, skipFrom, skipTo);
        enlarger.enlarge4(q, out, skipFrom, skipTo);
    } else {
        fill(out, bg.r, bg.g, bg.b, bg.a);
    }
    placer.place(out, *source, instruction.orientation, front);
}

void CaptionCompositor::render(PixelView out, const AVFrame* source, const CaptionInstruction& instruction,
                               double time) {
    if (out.width <= 0 || out.height <= 0 || !out.data) return;
    const RenderScene& scene = instruction.scene;
    const Size canvas{double(out.width), double(out.height)};
    // backdrop_ is passed as the enlarger too, so one object both blurs the quarter-size image and
    // enlarges it.
    picture(out, canvas, source, instruction, time, backdrop_, foreground_);

    // Cairo draws directly into out.data without a copy, so that memory must outlive the surface.
    // A failed create still returns an object, hence the destroy outside the status check.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(out.data, CAIRO_FORMAT_ARGB32, out.width, out.height, out.stride);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(surface);
        if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) painter_.draw(cr, canvas, scene, time);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
}

void CaptionCompositor::render(YuvView out, const AVFrame* source, const CaptionInstruction& instruction, double time) {
    if (out.width <= 0 || out.height <= 0 || !out.planes[0]) return;
    // A missing or empty source stays on the direct path, since picture() then only fills the
    // planes.
    if (source && source->width > 0 && source->height > 0 && !placesAsYuv(*source)) {
        whole_.resize(out.width, out.height);
        render(whole_.view(), source, instruction, time);
        toYuv420(whole_.view(), out.planes, out.strides);
        return;
    }
    const RenderScene& scene = instruction.scene;
    const Size canvas{double(out.width), double(out.height)};
    picture(out, canvas, source, instruction, time, yuvEnlarger_, yuvPlacer_);

    // The caption is recorded, measured, and drawn only into the rows its
    // ink touches (whole chroma rows), then blended there.
    const cairo_rectangle_t extents{0, 0, canvas.width, canvas.height};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    if (cairo_surface_status(recording) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(recording);
        return;
    }
    cairo_t* cr = cairo_create(recording);
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) painter_.draw(cr, canvas, scene, time);
    cairo_destroy(cr);
    double x = 0, y = 0, w = 0, h = 0;
    cairo_recording_surface_ink_extents(recording, &x, &y, &w, &h);
    // A chroma row spans two luma rows, so top rounds down to even and bottom up: ink from 1501.3
    // to 1582.4 gives 1500 to 1584. With an even height, bottom cannot pass the last row.
    const int top = std::max(0, static_cast<int>(std::floor(y))) / 2 * 2;
    int bottom = std::min(out.height, static_cast<int>(std::ceil(y + h)));
    bottom += bottom % 2;
    // Fails when nothing was drawn or the ink lies wholly above or below the canvas.
    if (w > 0 && h > 0 && bottom > top) {
        strip_.resize(out.width, bottom - top);
        // cairo_paint composites over what is already there, so the strip must start transparent.
        std::fill(strip_.pixels.begin(), strip_.pixels.end(), 0u);
        const PixelView view = strip_.view();
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(view.data, CAIRO_FORMAT_ARGB32, view.width, view.height, view.stride);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            cairo_t* strip = cairo_create(surface);
            // Shifted up so that canvas row top lands on the strip's row 0; blendOver() gets top
            // to put it back.
            cairo_set_source_surface(strip, recording, 0, -top);
            cairo_paint(strip);
            cairo_destroy(strip);
            cairo_surface_flush(surface);
            blendOver(view, top, out);
        }
        cairo_surface_destroy(surface);
    }
    cairo_surface_destroy(recording);
}

}  // namespace orvana
