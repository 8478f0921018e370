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
    const bool picture = source && source->width > 0 && source->height > 0;
    if (!picture) {
        fill(out, bg.r, bg.g, bg.b, bg.a);
    } else {
        const Size upright = uprightSize(source->width, source->height, instruction.orientation);
        const FillMode mode = scene.fill == FillMode::fill ? FillMode::fill : FillMode::fit;
        const Rect front = Reframe::videoRect(upright, canvas, mode, Camera::centreAt(scene.camera, time));
        if (scene.fill == FillMode::blur) {
            // Cover the canvas at quarter size, blur and grade, enlarge. The
            // backdrop is opaque and covers the canvas, so no background is
            // needed under it, and rows the picture will cover are skipped.
            const int qw = (out.width + 3) / 4, qh = (out.height + 3) / 4;
            quarter_.resize(qw, qh);
            const Rect cover = Reframe::videoRect(upright, canvas, FillMode::fill);
            const Rect small{cover.x * backdropScale, cover.y * backdropScale, cover.width * backdropScale,
                             cover.height * backdropScale};
            PixelView q = quarter_.view();
            fill(q, bg.r, bg.g, bg.b, 1);
            backdropPlacer_.place(q, *source, instruction.orientation, small, false);
            const double sigma = std::min(canvas.width, canvas.height) * backdropScale * backdropSigma;
            backdrop_.blurAndGrade(q, sigma, backdropBrightness, backdropSaturation);
            int skipFrom = 0, skipTo = 0;
            if (front.minX() <= 0.5 && front.maxX() >= canvas.width - 0.5) {
                skipFrom = std::max(0, static_cast<int>(std::ceil(front.minY() - 0.5)));
                skipTo = std::min(out.height, static_cast<int>(std::floor(front.maxY() - 0.5)) + 1);
            }
            backdrop_.enlarge4(q, out, skipFrom, skipTo);
        } else {
            fill(out, bg.r, bg.g, bg.b, bg.a);
        }
        foreground_.place(out, *source, instruction.orientation, front);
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
