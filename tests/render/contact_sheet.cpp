// orvana-contact-sheet OUT.png [--cell WIDTH] [--styles KIND,KIND...]
//
// Draws the caption styles (all eight unless --styles names some) at a few
// moments of one caption line onto one PNG, over a grey test pattern with
// colour bars so that outlines, shadows and boxes are visible. Rows are
// styles, columns are moments; each cell is the lower part of a 9:16 canvas
// of WIDTH pixels (default 360), where captions sit by default. For looking
// at the captions the way a viewer will, not for automated checks.
#include "model/text.h"
#include "render/painter.h"
#include "support/words.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace orvana;
using orvana::testing::word;

namespace {

void testPattern(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    double square = w / 9;
    for (int row = 0; row * square < h; ++row)
        for (int col = 0; col * square < w; ++col)
            if ((row + col) % 2) {
                cairo_rectangle(cr, x + col * square, y + row * square, square, square);
            }
    cairo_set_source_rgb(cr, 0.56, 0.56, 0.56);
    cairo_fill(cr);
    // Bars of colour at the right, so that coloured text, outlines and
    // shadows can be judged against light, dark and saturated ground.
    const double bars[][3] = {{0.8, 0.2, 0.2}, {0.9, 0.8, 0.2}, {0.2, 0.7, 0.3},
                              {0.2, 0.5, 0.9}, {0.95, 0.95, 0.95}, {0.05, 0.05, 0.05}};
    for (int i = 0; i < 6; ++i) {
        cairo_rectangle(cr, x + w * (0.76 + i * 0.04), y, w * 0.04, h);
        cairo_set_source_rgb(cr, bars[i][0], bars[i][1], bars[i][2]);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void label(cairo_t* cr, CaptionPainter& painter, const std::string& text, double x, double y, double size) {
    Shape s = painter.shape(text, *painter.font("system-black", size));
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1, -1);
    s.path.addTo(cr);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_fill(cr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "Usage: orvana-contact-sheet OUT.png [--cell WIDTH] [--styles KIND,KIND...]\n");
        return 2;
    }
    int cell = 360;
    std::vector<StyleKind> kinds(allStyleKinds.begin(), allStyleKinds.end());
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string option = argv[i], value = argv[i + 1];
        if (option == "--cell") {
            cell = std::max(90, std::atoi(value.c_str()) / 2 * 2);
        } else if (option == "--styles") {
            kinds.clear();
            std::vector<std::string> names;
            for (std::size_t from = 0; from <= value.size();) {
                std::size_t comma = std::min(value.find(',', from), value.size());
                names.push_back(value.substr(from, comma - from));
                from = comma + 1;
            }
            for (auto kind : allStyleKinds)
                if (std::find(names.begin(), names.end(), rawText(kind)) != names.end()) kinds.push_back(kind);
        }
    }
    const int canvasW = cell, canvasH = cell * 16 / 9 / 2 * 2;
    // The lower 55 % of the canvas: from above the big-word style's place
    // down to the bottom.
    const int shownTop = canvasH * 45 / 100, shownH = canvasH - shownTop;
    const int labelW = cell / 2, headerH = cell / 8;

    const std::vector<double> moments{0.05, 0.55, 0.95, 2.0};
    std::vector<Word> words{word("Make", 0, 0.3),           word("every", 0.3, 0.6), word("word", 0.6, 0.85),
                            word("really", 0.85, 1.3, true), word("count!", 1.3, 1.7)};

    const int sheetW = labelW + canvasW * static_cast<int>(moments.size());
    const int sheetH = headerH + shownH * static_cast<int>(kinds.size());
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheetW, sheetH);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
    cairo_paint(cr);

    CaptionPainter painter;
    const double labelSize = cell / 18.0;
    for (std::size_t m = 0; m < moments.size(); ++m) {
        char text[32];
        std::snprintf(text, sizeof text, "t = %.2f s", moments[m]);
        label(cr, painter, text, labelW + static_cast<double>(m) * canvasW + 8, headerH * 0.7, labelSize);
    }

    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, canvasW, canvasH);
    for (std::size_t s = 0; s < kinds.size(); ++s) {
        StyleKind kind = kinds[s];
        const double rowY = headerH + static_cast<double>(s) * shownH;
        label(cr, painter, std::string(displayTitle(kind)), 8, rowY + shownH / 2.0, labelSize);

        RenderScene scene;
        scene.style = CaptionStyle::preset(kind);
        std::vector<Word> shown = words;
        if (scene.style.uppercase)
            for (auto& w : shown) w.text = text::uppercased(w.text);
        scene.lines.push_back(CaptionLine{Uuid::random(), shown});

        for (std::size_t m = 0; m < moments.size(); ++m) {
            cairo_t* fc = cairo_create(frame);
            testPattern(fc, 0, 0, canvasW, canvasH);
            painter.draw(fc, {double(canvasW), double(canvasH)}, scene, moments[m]);
            cairo_destroy(fc);
            cairo_surface_mark_dirty(frame);
            const double x = labelW + static_cast<double>(m) * canvasW;
            cairo_set_source_surface(cr, frame, x, rowY - shownTop);
            cairo_rectangle(cr, x, rowY, canvasW, shownH);
            cairo_fill(cr);
        }
    }
    cairo_surface_destroy(frame);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(sheet, argv[1]);
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "orvana-contact-sheet: %s: %s\n", argv[1], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
