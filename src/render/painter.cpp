#include "render/painter.h"

#include "model/builder.h"
#include "model/text.h"
#include "render/blur.h"
#include "render/word_masks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <unordered_map>

namespace orvana {

// ---- animation ----

namespace CaptionAnimation {

WordState state(StyleKind kind, const Word& word, double lineStart, double time) {
    WordState s;
    s.started = time >= word.start;
    s.active = s.started && time < word.end;
    switch (kind) {
    case StyleKind::pop: {
        // Grows from 0.6 past full size to 1.12 and settles back, fading in
        // over the first third of its 0.18 s.
        double p = (time - word.start) / 0.18;
        if (!(p >= 0)) {
            s.alpha = 0;
        } else if (p < 1) {
            s.scale = p < 0.6 ? 0.6 + 0.52 * (p / 0.6) : 1.12 - 0.12 * (p - 0.6) / 0.4;
            s.alpha = std::min(3 * p, 1.0);
        }
        break;
    }
    case StyleKind::bigWord:
        // Only the word being spoken bounces: up to 1.15, down to 1.06, and
        // holds there until it ends.
        if (s.active) {
            double p = (time - word.start) / 0.18;
            s.scale = p < 0.5 ? 1 + 0.3 * p : p < 1 ? 1.15 - 0.18 * (p - 0.5) : 1.06;
        }
        break;
    case StyleKind::lowerThird: s.alpha = std::clamp((time - lineStart) * 4, 0.0, 1.0); break;
    case StyleKind::typewriter:
        s.typed = std::clamp((time - word.start) / std::max(word.end - word.start, 0.01), 0.0, 1.0);
        break;
    case StyleKind::karaoke:
        if (s.active) s.scale = 1.08;
        break;
    case StyleKind::boxed:
    case StyleKind::outline:
    case StyleKind::gradient: break;
    }
    return s;
}

double peakScale(StyleKind kind) {
    switch (kind) {
    case StyleKind::pop: return 1.12;
    case StyleKind::bigWord: return 1.15;
    case StyleKind::karaoke: return 1.08;
    default: return 1;
    }
}

bool highlighted(StyleKind kind, const Word& word, const WordState& state) {
    return state.active || word.emphasis || (kind == StyleKind::karaoke && state.started);
}

std::size_t typedCharacters(double typed, std::size_t count) {
    if (count == 0 || !(typed > 0)) return 0;
    // Rounded up, with a hair of tolerance so that 0.8 × 5 letters is 4 even
    // when the subtraction of times leaves 4.000000001.
    double n = std::ceil(std::min(typed, 1.0) * static_cast<double>(count) - 1e-9);
    return std::clamp(static_cast<std::size_t>(std::max(n, 1.0)), std::size_t{1}, count);
}

}  // namespace CaptionAnimation

// ---- caches ----

namespace {

// The style's outline width as a fraction of the text size (look() below).
double strokeFraction(StyleKind kind);

constexpr std::size_t maxFonts = 300;
constexpr std::size_t maxShapes = 1024;

struct ShapeKey {
    std::uint64_t face;
    double size;
    std::string text;
    std::string levels;  // empty: the text's own
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};

struct ShapeKeyHash {
    std::size_t operator()(const ShapeKey& k) const {
        std::size_t h = std::hash<std::string>{}(k.text);
        h ^= std::hash<std::string>{}(k.levels) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<std::uint64_t>{}(k.face) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<double>{}(k.size) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

}  // namespace

struct CaptionPainter::Impl {
    FontLibrary fonts;
    std::unordered_map<std::string, FontRef> fontCache;
    // Shaping every word on every frame would cost more than drawing it.
    std::unordered_map<ShapeKey, Shape, ShapeKeyHash> shapes;
    // Enough for the words of several lines at 4K.
    WordMaskCache masks{48u << 20};
};

CaptionPainter::CaptionPainter() : impl_(std::make_unique<Impl>()) {}
CaptionPainter::~CaptionPainter() = default;

std::string CaptionPainter::fontKey(std::string_view name, double size) {
    double q = std::trunc(size * 4);
    // Keeps the conversion defined for sizes no caption can have.
    long long steps = std::isfinite(q) ? static_cast<long long>(std::clamp(q, -1e15, 1e15)) : 0;
    std::string key{name};
    key += '|';
    key += std::to_string(steps);
    return key;
}

std::size_t CaptionPainter::cachedFonts() const { return impl_->fontCache.size(); }

FontRef CaptionPainter::font(std::string_view name, double size) {
    std::string key = fontKey(name, size);
    if (auto it = impl_->fontCache.find(key); it != impl_->fontCache.end()) return it->second;
    auto made = std::make_shared<const Font>(Font{impl_->fonts.resolve(name), std::isfinite(size) && size > 0 ? size : 0});
    if (impl_->fontCache.size() > maxFonts) impl_->fontCache.clear();
    impl_->fontCache.emplace(std::move(key), made);
    return made;
}

namespace {
// Levels as a cache key: empty when all are 0, the common case.
std::string levelKey(std::span<const std::uint8_t> levels) {
    if (std::all_of(levels.begin(), levels.end(), [](std::uint8_t l) { return l == 0; })) return {};
    return {levels.begin(), levels.end()};
}
}  // namespace

const Shape& CaptionPainter::shaped(std::string_view text, const Font& font, std::span<const std::uint8_t> levels) {
    if (levels.size() != text.size()) levels = {};
    ShapeKey key{font.face ? font.face->serial() : 0, font.size, std::string{text}, levelKey(levels)};
    if (auto it = impl_->shapes.find(key); it != impl_->shapes.end()) return it->second;
    if (impl_->shapes.size() >= maxShapes) impl_->shapes.clear();
    Shape s = TextShaping::shape(text, font, impl_->fonts, levels);
    return impl_->shapes.emplace(std::move(key), std::move(s)).first->second;
}

Shape CaptionPainter::shape(std::string_view text, const Font& font, std::span<const std::uint8_t> levels) {
    return shaped(text, font, levels);
}

std::optional<LineLayout> CaptionPainter::layout(const std::vector<Word>& words, const CaptionStyle& style,
                                                 Size canvas) {
    return layout(words, Bidi::analyse(words), style, canvas);
}

std::optional<LineLayout> CaptionPainter::layout(const std::vector<Word>& words, const LineBidi& bidi,
                                                 const CaptionStyle& style, Size canvas) {
    double base = CaptionLayout::baseSize(style, canvas);
    if (!(base > 1) || !std::isfinite(base) || words.empty() || bidi.levels.size() != words.size())
        return std::nullopt;
    auto factors = CaptionLayout::sizeFactors(words, style);
    std::vector<double> widths;
    widths.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        widths.push_back(shaped(words[i].text, *font(style.font, base * factors[i]), bidi.levels[i]).width);
    // The ink of a word measured w wide at size s reaches (w + stroke × s) ×
    // the animation's peak; both shrink with the word.
    const double room = CaptionLayout::safeWidth(canvas) / CaptionAnimation::peakScale(style.kind);
    const double stroke = strokeFraction(style.kind);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const double ink = widths[i] + stroke * base * factors[i];
        if (!(ink > room)) continue;
        factors[i] *= room / ink;
        widths[i] = shaped(words[i].text, *font(style.font, base * factors[i]), bidi.levels[i]).width;
    }
    double space = shaped("n", *font(style.font, base)).width * 0.55;
    auto out = CaptionLayout::arrange(widths, factors, space, base, style, canvas);
    if (out) Bidi::reorder(*out, bidi, style, canvas);
    return out;
}

// ---- drawing ----

namespace {

// Balances one cairo_save, also when drawing is cut short.
class SavedState {
public:
    explicit SavedState(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
    ~SavedState() { cairo_restore(cr_); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    cairo_t* cr_;
};

struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PathDeleter {
    void operator()(cairo_path_t* p) const { cairo_path_destroy(p); }
};

double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

void setColour(cairo_t* cr, const RGBA& c, double alpha) {
    cairo_set_source_rgba(cr, unit(c.r), unit(c.g), unit(c.b), unit(unit(c.a) * alpha));
}

void addColourStop(cairo_pattern_t* p, double offset, const RGBA& c, double alpha) {
    cairo_pattern_add_color_stop_rgba(p, offset, unit(c.r), unit(c.g), unit(c.b), unit(unit(c.a) * alpha));
}

void addRoundedRect(cairo_t* cr, const Rect& r, double radius) {
    if (!(r.width > 0) || !(r.height > 0)) return;
    radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -quarter, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, quarter);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, quarter, 2 * quarter);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

// The glyph outline (y up, baseline at 0) placed with its baseline start at
// (x, baseline) in the context's user space (y down).
void placeOutline(cairo_t* cr, const Shape& shape, double x, double baseline) {
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_translate(cr, x, baseline);
    cairo_scale(cr, 1, -1);
    shape.path.addTo(cr);
    cairo_set_matrix(cr, &saved);
}

struct Box {
    double x0, y0, x1, y1;
    [[nodiscard]] bool empty() const { return !(x1 > x0) || !(y1 > y0); }
};

// The device-space bounds of a user-space rectangle.
Box toDevice(cairo_t* cr, double x0, double y0, double x1, double y1) {
    double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        b.x0 = std::min(b.x0, xs[i]), b.y0 = std::min(b.y0, ys[i]);
        b.x1 = std::max(b.x1, xs[i]), b.y1 = std::max(b.y1, ys[i]);
    }
    return b;
}

struct Shadow {
    double alpha;   // of black
    double offset;  // pixels downwards
    double blur;    // the platform's blur radius in pixels
};

// Paints the blurred, offset shadow of the current path's coverage (its
// stroke when lineWidth > 0, else its fill). The shadow is worked out in
// device pixels, like the platform's shadows, which ignore the current
// transform; the mask only covers what can be visible.
void paintShadow(cairo_t* cr, const Shape& shape, double x, double baseline, double lineWidth, const Shadow& shadow) {
    if (!(shadow.alpha > 0)) return;
    double sigma = shadow.blur / 2;
    double ux0, uy0, ux1, uy1;
    cairo_path_extents(cr, &ux0, &uy0, &ux1, &uy1);
    double half = lineWidth / 2;
    Box ink = toDevice(cr, ux0 - half, uy0 - half, ux1 + half, uy1 + half);
    int reach = ShadowBlur::reach(sigma);
    Box want{ink.x0 - reach, ink.y0 - reach, ink.x1 + reach, ink.y1 + reach};
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    Box clip = toDevice(cr, cx0, cy0, cx1, cy1);
    // The mask is painted moved down by the offset. Coverage up to the
    // blur's reach beyond the clip still spreads into the visible part.
    Box region{std::max(want.x0, clip.x0 - reach), std::max(want.y0, clip.y0 - shadow.offset - reach),
               std::min(want.x1, clip.x1 + reach), std::min(want.y1, clip.y1 - shadow.offset + reach)};
    if (region.empty()) return;
    double ix = std::floor(region.x0), iy = std::floor(region.y0);
    double w = std::ceil(region.x1) - ix, h = std::ceil(region.y1) - iy;
    if (!(w >= 1 && h >= 1) || w * h > 64.0 * 1024 * 1024) return;

    std::unique_ptr<cairo_surface_t, SurfaceDeleter> mask{
        cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h))};
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return;
    {
        std::unique_ptr<cairo_t, ContextDeleter> m{cairo_create(mask.get())};
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        ctm.x0 -= ix;
        ctm.y0 -= iy;
        cairo_set_matrix(m.get(), &ctm);
        placeOutline(m.get(), shape, x, baseline);
        if (lineWidth > 0) {
            cairo_set_line_width(m.get(), lineWidth);
            cairo_set_line_join(m.get(), CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(m.get());
        } else {
            cairo_fill(m.get());
        }
    }
    cairo_surface_flush(mask.get());
    ShadowBlur::blurAlpha(cairo_image_surface_get_data(mask.get()), static_cast<int>(w), static_cast<int>(h),
                          cairo_image_surface_get_stride(mask.get()), sigma);
    cairo_surface_mark_dirty(mask.get());

    SavedState saved(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, unit(shadow.alpha));
    cairo_mask_surface(cr, mask.get(), ix, iy + shadow.offset);
}

struct StyleLook {
    double stroke = 0;                 // × fs; 0: no outline
    std::optional<Shadow> shadow;      // per fs
    bool shadowUnderStroke = false;    // else under the fill
    bool gradient = false;
};

StyleLook look(StyleKind kind) {
    switch (kind) {
    case StyleKind::karaoke: return {0.12, std::nullopt, false, false};
    case StyleKind::pop: return {0.12, Shadow{0.55, 0.05, 0.12}, true, false};
    case StyleKind::boxed: return {0, std::nullopt, false, false};
    case StyleKind::outline: return {0.2, std::nullopt, false, false};
    case StyleKind::gradient: return {0.1, std::nullopt, false, true};
    case StyleKind::lowerThird: return {0, Shadow{0.5, 0.03, 0.08}, false, false};
    case StyleKind::typewriter: return {0, std::nullopt, false, false};
    case StyleKind::bigWord: return {0.18, Shadow{0.55, 0.05, 0.12}, true, false};
    }
    return {};
}

double strokeFraction(StyleKind kind) { return look(kind).stroke; }

// Row boxes behind the words (boxed, typewriter), fading in over 0.12 s.
void drawRowBoxes(cairo_t* cr, const LineLayout& layout, const CaptionStyle& style, double fade) {
    double P = layout.fontSize;
    for (const auto& row : layout.rowRects) {
        if (!(row.width > 0)) continue;
        addRoundedRect(cr, {row.x - 0.28 * P, row.y - 0.02 * P, row.width + 0.56 * P, row.height + 0.04 * P}, 0.22 * P);
    }
    setColour(cr, style.box, fade);
    cairo_fill(cr);
}

// The lower third's bar with its accent stripe at the edge the text starts
// from: the left, or the right for a right-to-left line.
void drawBar(cairo_t* cr, const LineLayout& layout, const CaptionStyle& style, double fade, bool rightToLeft) {
    if (layout.rowRects.empty()) return;
    double P = layout.fontSize;
    Rect b = layout.rowRects.front();
    for (const auto& r : layout.rowRects) b = b.united(r);
    Rect bar{b.x - 0.5 * P + 0.25 * P, b.y - 0.18 * P, b.width + P, b.height + 0.36 * P};
    if (rightToLeft) bar.x = b.maxX() + 0.5 * P - 0.25 * P - bar.width;
    addRoundedRect(cr, bar, 0.18 * P);
    setColour(cr, style.box, fade);
    cairo_fill(cr);
    const double stripe = std::max(0.14 * P, 2.0);
    cairo_rectangle(cr, rightToLeft ? bar.maxX() - stripe : bar.x, bar.y, stripe, bar.height);
    RGBA accent = style.highlight;
    accent.a = 1;  // the fade replaces the highlight's own alpha
    setColour(cr, accent, fade);
    cairo_fill(cr);
}

// How one word is painted: its outline and place, and the style's stroke,
// shadow and fill resolved for this moment.
struct WordPaint {
    const Shape* shape = nullptr;
    double x = 0, baseline = 0;  // the outline's origin in user space
    double alpha = 1;
    double strokeWidth = 0;      // 0: no outline stroke
    RGBA outline;
    RGBA colour;                 // solid fill
    std::optional<std::pair<RGBA, RGBA>> gradient;  // top and bottom fill colours instead
    std::optional<Shadow> shadow;
    bool shadowOfStroke = false;  // else of the fill
};

// Sets the word's fill: its colour, or the gradient from the top of the
// text band to its bottom, not extended past either end.
void setFillSource(cairo_t* cr, const WordPaint& p) {
    if (!p.gradient) {
        setColour(cr, p.colour, p.alpha);
        return;
    }
    std::unique_ptr<cairo_pattern_t, PatternDeleter> g{cairo_pattern_create_linear(
        0, p.baseline - p.shape->ascent, 0, p.baseline + p.shape->descent)};
    addColourStop(g.get(), 0, p.gradient->first, p.alpha);
    addColourStop(g.get(), 1, p.gradient->second, p.alpha);
    cairo_pattern_set_extend(g.get(), CAIRO_EXTEND_NONE);
    cairo_set_source(cr, g.get());
}

// Geometry beyond this cannot be drawn by Cairo's fixed-point rasteriser.
bool drawable(double v) { return std::isfinite(v) && std::abs(v) < 4e6; }

void paintDirectly(cairo_t* cr, const WordPaint& p) {
    cairo_new_path(cr);
    placeOutline(cr, *p.shape, p.x, p.baseline);
    if (p.strokeWidth > 0) {
        cairo_set_line_width(cr, p.strokeWidth);
        if (p.shadow && p.shadowOfStroke) paintShadow(cr, *p.shape, p.x, p.baseline, p.strokeWidth, *p.shadow);
        setColour(cr, p.outline, p.alpha);
        cairo_stroke_preserve(cr);
    }
    if (p.shadow && !p.shadowOfStroke) paintShadow(cr, *p.shape, p.x, p.baseline, 0, *p.shadow);
    setFillSource(cr, p);
    cairo_fill(cr);
}

bool paintFromMasks(cairo_t* cr, const WordPaint& p, WordMaskKey key, WordMaskCache& cache) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double ox = p.x, oy = p.baseline;
    cairo_user_to_device(cr, &ox, &oy);
    if (!drawable(ox) || !drawable(oy)) return false;
    const double wholeX = std::floor(ox), wholeY = std::floor(oy);
    // Glyph outlines have y up: the placement flips them.
    key.xx = m.xx, key.yx = m.yx, key.xy = -m.xy, key.yy = -m.yy;
    key.fx = ox - wholeX, key.fy = oy - wholeY;
    key.strokeWidth = p.strokeWidth;
    key.shadowSigma = p.shadow ? p.shadow->blur / 2 : 0;
    key.shadowOfStroke = p.shadow && p.shadowOfStroke;
    for (double v : {key.xx, key.yx, key.xy, key.yy, key.strokeWidth, key.shadowSigma})
        if (!drawable(v)) return false;

    // Masks pay off for words that are wholly on the frame and of a
    // sensible size; anything else is drawn directly, clipped by Cairo.
    MaskRegion r = WordMasking::region(key, p.shape->path);
    if (r.width <= 0 || r.height <= 0 || double(r.width) * r.height > 4e6) return false;
    const double bx = wholeX + r.x, by = wholeY + r.y;
    const double below = p.shadow ? std::max(p.shadow->offset, 0.0) : 0;
    const double above = p.shadow ? std::min(p.shadow->offset, 0.0) : 0;
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    Box clip = toDevice(cr, cx0, cy0, cx1, cy1);
    if (bx < clip.x0 || by + above < clip.y0 || bx + r.width > clip.x1 || by + r.height + below > clip.y1) return false;

    const WordMasks& masks = cache.get(key, p.shape->path);
    if (!masks.fill || (p.strokeWidth > 0 && !masks.stroke) || (p.shadow && !masks.shadow)) return false;

    // The masks sit on whole device pixels.
    cairo_identity_matrix(cr);
    if (p.shadow) {
        cairo_set_source_rgba(cr, 0, 0, 0, unit(p.shadow->alpha));
        cairo_mask_surface(cr, masks.shadow.get(), bx, by + p.shadow->offset);
    }
    if (p.strokeWidth > 0) {
        setColour(cr, p.outline, p.alpha);
        cairo_mask_surface(cr, masks.stroke.get(), bx, by);
    }
    // The fill's gradient is laid out in the word's own user space: Cairo
    // ties a source to the matrix in effect when it is set.
    cairo_set_matrix(cr, &m);
    setFillSource(cr, p);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, masks.fill.get(), bx, by);
    cairo_set_matrix(cr, &m);
    return true;
}

}  // namespace

void CaptionPainter::draw(cairo_t* cr, Size canvas, const RenderScene& scene, double time) noexcept {
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
    // The caller's current path is not part of the saved state; keep it.
    std::unique_ptr<cairo_path_t, PathDeleter> callerPath{cairo_copy_path(cr)};
    cairo_new_path(cr);
    try {
        auto index = CaptionTimeline::index(time, scene.lines, 0.4);
        if (index && *index < scene.lines.size()) drawLine(cr, canvas, scene, *index, time);
    } catch (...) {
        // Drawing less is the only failure: a frame keeps its video.
    }
    cairo_new_path(cr);
    if (callerPath && callerPath->status == CAIRO_STATUS_SUCCESS && callerPath->num_data > 0)
        cairo_append_path(cr, callerPath.get());
}

void CaptionPainter::drawLine(cairo_t* cr, Size canvas, const RenderScene& scene, std::size_t index, double time) {
    const CaptionLine& line = scene.lines[index];
    const CaptionStyle& style = index < scene.lineStyles.size() ? scene.lineStyles[index] : scene.style;
    if (line.words.empty()) return;
    const LineBidi bidi = Bidi::analyse(line.words);
    auto layout = this->layout(line.words, bidi, style, canvas);
    if (!layout || layout->wordRects.size() != line.words.size() || layout->scales.size() != line.words.size()) return;
    const double P = layout->fontSize;
    if (!drawable(P)) return;
    for (const auto& r : layout->wordRects)
        if (!drawable(r.x) || !drawable(r.y) || !drawable(r.maxX()) || !drawable(r.maxY())) return;

    // Cairo's user space already has its origin at the top left, so layout
    // coordinates are used as they are.
    SavedState lineState(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

    const double lineStart = line.start();
    switch (style.kind) {
    case StyleKind::boxed:
    case StyleKind::typewriter: {
        double fade = std::clamp((time - lineStart) / 0.12, 0.0, 1.0);
        if (fade > 0) drawRowBoxes(cr, *layout, style, fade);
        break;
    }
    case StyleKind::lowerThird: {
        double fade = std::clamp((time - lineStart) * 4, 0.0, 1.0);
        if (fade > 0) drawBar(cr, *layout, style, fade, bidi.rightToLeft);
        break;
    }
    default: break;
    }

    const StyleLook styleLook = look(style.kind);
    for (std::size_t i = 0; i < line.words.size(); ++i) {
        const Word& word = line.words[i];
        auto st = CaptionAnimation::state(style.kind, word, lineStart, time);
        if (!(st.alpha > 0.001) || !(st.typed > 0) || !(st.scale > 0) || !std::isfinite(st.scale)) continue;

        const double fs = P * layout->scales[i];
        FontRef f = font(style.font, fs);
        std::string partial;
        std::string_view text = word.text;
        std::span<const std::uint8_t> levels = bidi.levels[i];
        if (st.typed < 1) {
            std::size_t count = text::characterCount(text);
            partial = text::firstCharacters(text, CaptionAnimation::typedCharacters(st.typed, count));
            text = partial;
            levels = levels.first(std::min(levels.size(), partial.size()));
        }
        const Shape& shape = shaped(text, *f, levels);
        if (shape.path.empty()) continue;
        const Rect& R = layout->wordRects[i];
        // A right-to-left word being typed grows from its right edge.
        const bool fromRight = (bidi.wordLevels[i] & 1) != 0;
        const bool highlighted = CaptionAnimation::highlighted(style.kind, word, st);

        WordPaint paint;
        paint.shape = &shape;
        paint.x = fromRight && st.typed < 1 ? R.maxX() - shape.width : R.minX();
        // Centres the ascent-to-descent band on the rectangle's middle.
        paint.baseline = R.midY() + (shape.ascent - shape.descent) / 2;
        paint.alpha = st.alpha;
        paint.strokeWidth = styleLook.stroke * fs;
        paint.outline = style.outline;
        paint.colour = highlighted ? style.highlight : style.text;
        if (styleLook.gradient) {
            // Highlighted words run the other way round.
            paint.gradient = highlighted ? std::pair{style.highlight, style.text} : std::pair{style.text, style.highlight};
        }
        const RGBA& under = styleLook.shadowUnderStroke ? style.outline : paint.colour;
        if (styleLook.shadow && styleLook.shadow->alpha * unit(under.a) * st.alpha > 0) {  // else not seen
            const Shadow& s = *styleLook.shadow;
            // Whole pixels: a blurred shadow moved by a fraction of a pixel
            // looks the same, and its mask is then not resampled.
            paint.shadow = Shadow{s.alpha * unit(under.a) * st.alpha, std::round(s.offset * fs), s.blur * fs};
            paint.shadowOfStroke = styleLook.shadowUnderStroke;
        }

        SavedState wordState(cr);
        if (st.scale != 1) {
            cairo_translate(cr, R.midX(), R.midY());
            cairo_scale(cr, st.scale, st.scale);
            cairo_translate(cr, -R.midX(), -R.midY());
        }
        WordMaskKey key{f->face ? f->face->serial() : 0, f->size, std::string{text}, levelKey(levels)};
        if (!paintFromMasks(cr, paint, std::move(key), impl_->masks)) paintDirectly(cr, paint);
    }
}

}  // namespace orvana
