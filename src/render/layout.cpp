/*
 * Computes text sizes and turns measured word widths into word and row rectangles. A caller takes
 * its sizes from baseSize and sizeFactors, measures the words and hands the widths to arrange.
 * That lays the block out across the safe width, asks buttonsEdge whether it sits beside the
 * buttons, and lays it out again, narrower, when a row passes that edge. Fitting scales the given
 * widths and does not measure again, so they must match the base size and factors.
 */
#include "render/layout.h"

#include "model/placement.h"

#include <algorithm>
#include <cmath>

namespace orvana::CaptionLayout {

// With widths 50, 40 and 30, a space of 10 and a limit of 100, the second word ends at exactly 100
// and stays; the third would end at 140, so the rows are {0, 1} and {2}.
std::vector<std::vector<std::size_t>> wrap(const std::vector<double>& widths, double space, double maxWidth) {
    std::vector<std::vector<std::size_t>> rows;
    if (widths.empty()) return rows;
    std::vector<std::size_t> row;
    double running = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        double w = widths[i];
        // Without the check for an empty row, an over-wide first word would push an empty row
        // ahead of itself.
        if (!row.empty() && running + space + w > maxWidth) {
            rows.push_back(std::move(row));
            row.clear();
            running = 0;
        }
        running += row.empty() ? w : space + w;
        row.push_back(i);
    }
    rows.push_back(std::move(row));
    return rows;
}

// A 1080 × 1920 canvas with a style size of 0.05 gives 54, or 43.2 for the lower third.
double baseSize(const CaptionStyle& style, Size canvas) {
    double base = std::min(canvas.width, canvas.height) * style.size;
    return style.kind == StyleKind::lowerThird ? base * 0.8 : base;
}

std::vector<double> sizeFactors(const std::vector<Word>& words, const CaptionStyle& style) {
    std::vector<double> factors;
    factors.reserve(words.size());
    for (const auto& w : words) factors.push_back(style.kind == StyleKind::bigWord && w.emphasis ? 1.22 : 1.0);
    return factors;
}

namespace {

// arrange() with rows at most availW wide (0: the safe width).
std::optional<LineLayout> arrangeWithin(const std::vector<double>& widths, const std::vector<double>& factors,
                                        double space, double base, const CaptionStyle& style, Size canvas,
                                        double availW) {
    const double W = canvas.width, H = canvas.height;
    // Written as negated comparisons so that NaN also means "no layout".
    if (!(base > 1) || !std::isfinite(base)) return std::nullopt;
    if (widths.empty() || widths.size() != factors.size()) return std::nullopt;
    if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return std::nullopt;
    if (!std::isfinite(style.y) || !std::isfinite(space)) return std::nullopt;

    // Rows share the height the largest factor needs, so they stay evenly spaced whichever row
    // holds the enlarged word.
    double largest = *std::max_element(factors.begin(), factors.end());
    double rowHeight = 1.28 * base * largest;
    if (!(rowHeight > 0)) return std::nullopt;

    double marginX = 0.06 * W, marginY = 0.06 * H;
    if (!(availW > 0)) availW = std::max(W - 2 * marginX, 1.0);
    double availH = std::max(H - 2 * marginY, 1.0);

    double widest = *std::max_element(widths.begin(), widths.end());
    double fit = widest > availW ? availW / widest : 1.0;

    auto wrapAt = [&](double f) {
        std::vector<double> scaled(widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i) scaled[i] = widths[i] * f;
        return wrap(scaled, space * f, availW);
    };
    auto rows = wrapAt(fit);
    double block = fit * rowHeight * static_cast<double>(rows.size());
    if (block > availH) {
        // Shrink once more so the rows fit the height; the narrower text may
        // wrap into fewer rows, which is fine.
        fit *= availH / block;
        rows = wrapAt(fit);
    }

    double scaledRow = rowHeight * fit;
    double blockHeight = static_cast<double>(rows.size()) * scaledRow;
    // With H 1000, y 0.9 and a block 200 high, centring gives 800, but the bottom margin limits
    // top to 1000 - 60 - 200 = 740. If the two limits conflict, the top margin wins.
    double top = std::min(std::max(style.y * H - blockHeight / 2, marginY), std::max(H - marginY - blockHeight, marginY));

    LineLayout out;
    out.fontSize = base * fit;
    // Left without fit, which fontSize already carries: a word's drawn size is fontSize times its
    // scale.
    out.scales = factors;
    out.wordRects.resize(widths.size());
    out.wordRows.resize(widths.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        double rowY = top + static_cast<double>(k) * scaledRow;
        double rowWidth = 0;
        for (std::size_t j = 0; j < rows[k].size(); ++j) rowWidth += widths[rows[k][j]] * fit + (j > 0 ? space * fit : 0);
        double x = style.kind == StyleKind::lowerThird ? marginX : (W - rowWidth) / 2;
        Rect rowRect;
        for (std::size_t j = 0; j < rows[k].size(); ++j) {
            std::size_t i = rows[k][j];
            Rect r{x, rowY, widths[i] * fit, scaledRow};
            out.wordRects[i] = r;
            out.wordRows[i] = k;
            rowRect = j == 0 ? r : rowRect.united(r);
            x += r.width + space * fit;
        }
        out.rowRects.push_back(rowRect);
    }
    return out;
}

}  // namespace

std::optional<double> buttonsEdge(const CaptionStyle& style, Size canvas, double top, double bottom) {
    if (!style.clearOfButtons) return std::nullopt;
    const auto c = CaptionPlacement::covered(canvas);
    if (!c) return std::nullopt;
    // Both comparisons are strict, so a block that only touches the buttons' band does not count
    // as beside them.
    if (!(bottom > c->rightTop * canvas.height && top < (1 - c->bottom) * canvas.height)) return std::nullopt;
    return (1 - c->right) * canvas.width;
}

std::optional<LineLayout> arrange(const std::vector<double>& widths, const std::vector<double>& factors, double space,
                                  double base, const CaptionStyle& style, Size canvas) {
    auto out = arrangeWithin(widths, factors, space, base, style, canvas, 0);
    if (!out || out->rowRects.empty()) return out;
    const auto edge = buttonsEdge(style, canvas, out->rowRects.front().minY(), out->rowRects.back().maxY());
    double reach = 0;
    for (const Rect& r : out->rowRects) reach = std::max(reach, r.maxX());
    if (!edge || !(reach > *edge)) return out;
    // Rows beside the buttons wrap short of them: centred rows keep their
    // centre, so they may be twice the distance from the middle to the
    // buttons wide; the lower third's run from its left margin.
    const double marginX = 0.06 * canvas.width;
    // On a canvas 1080 wide with the edge at 918, centred rows get 2 × (918 - 540) = 756 and span
    // 162 to 918; the lower third gets 918 - 64.8 = 853.2.
    const double narrow = style.kind == StyleKind::lowerThird ? *edge - marginX : 2 * (*edge - canvas.width / 2);
    // The floor of 1 matters because arrangeWithin takes a width of 0 or less to mean the full
    // safe width.
    auto narrowed = arrangeWithin(widths, factors, space, base, style, canvas, std::max(narrow, 1.0));
    return narrowed ? narrowed : out;
}

// Keep the margins equal to those in arrangeWithin: CaptionPainter::layout shrinks over-wide words
// against this width before it calls arrange.
double safeWidth(Size canvas) { return std::max(canvas.width - 2 * 0.06 * canvas.width, 1.0); }

}  // namespace orvana::CaptionLayout
