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

void CaptionCompositor::render(PixelView out, const AVFrame* source, const CaptionInstruction& instruction,
                               double time) {
    if (out.width <= 0 || out.height <= 0 || !out.data) return;
    const RenderScene& scene = instruction.scene;
    const Size canvas{double(out.width), double(out.height)};
    const RGBA& bg = scene.background;
    fill(out, bg.r, bg.g, bg.b, bg.a);

    if (source && source->width > 0 && source->height > 0) {
        const Size upright = uprightSize(source->width, source->height, instruction.orientation);
        if (scene.fill == FillMode::blur) {
            // Cover the canvas at quarter size, blur and grade, enlarge.
            int qw = (out.width + 3) / 4, qh = (out.height + 3) / 4;
            quarter_.resize(qw, qh);
            Rect cover = Reframe::videoRect(upright, canvas, FillMode::fill);
            Rect small{cover.x * backdropScale, cover.y * backdropScale, cover.width * backdropScale,
                       cover.height * backdropScale};
            PixelView q = quarter_.view();
            fill(q, bg.r, bg.g, bg.b, 1);
            backdropPlacer_.place(q, *source, instruction.orientation, small, false);
            double sigma = std::min(canvas.width, canvas.height) * backdropScale * backdropSigma;
            backdrop_.blurAndGrade(q, sigma, backdropBrightness, backdropSaturation);
            enlarge4(q, out);
        }
        FillMode mode = scene.fill == FillMode::fill ? FillMode::fill : FillMode::fit;
        foreground_.place(out, *source, instruction.orientation, Reframe::videoRect(upright, canvas, mode));
    }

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

}  // namespace orvana
