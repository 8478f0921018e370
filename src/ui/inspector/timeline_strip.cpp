/*
 * Draws a project's video as one strip (waveform, cuts, shot changes, time labels, caption blocks,
 * trim) and turns mouse, wheel, pinch and key input into seeks, timing edits and zooms. Positions
 * on it are in source time and go through one mapping, viewStart_ and spp_ (seconds a pixel),
 * while the play head arrives in output time and is converted with the trim or the cached
 * timeline_. Changes of the view end in clampView(), which brings both values into range, signals
 * and repaints. A press fills hold_ through hit(), a drag runs through dragTo(), and a release or
 * a lost grab calls endDrag() before hold_ is cleared. Edits are handed to the model's parts,
 * whose signals bring the results back here.
 */
#include "ui/inspector/timeline_strip.h"

#include "editor/editor_model.h"
#include "model/timing.h"
#include "ui/inspector/view_helper.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvana {

namespace {

constexpr double grabPixels = 5;      // how near an edge or handle a press takes hold of it
constexpr double snapPixels = 7;      // how near a target a dragged time lands on it
constexpr double wordPixels = 8;      // the average word width from which word boundaries show
constexpr double rulerHeight = 14;    // the time labels along the top
constexpr double thinHeight = 40;     // below this the strip shows the blocks alone

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The index of the first line that ends at or after t, for lines in time order.
std::size_t firstEndingAfter(const std::vector<CaptionLine>& lines, double t) {
    // A binary search, so the ends of the lines must rise along with their starts. A line ending
    // exactly at t is kept, and the result is lines.size() when all of them end earlier.
    return static_cast<std::size_t>(
        std::partition_point(lines.begin(), lines.end(), [t](const CaptionLine& l) { return l.end() < t; }) -
        lines.begin());
}

// The step between labelled ticks: the first of these at least `pixels` wide.
double tickStep(double spp, double pixels) {
    // At 0.05 seconds a pixel and 70 pixels wanted, 2 s is only 40 pixels wide and 5 s is 100, so
    // the step is 5.
    static constexpr double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    for (double s : steps)
        if (s / spp >= pixels) return s;
    return 7200;
}

}  // namespace

TimelineStrip::TimelineStrip(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setActiveFocusOnTab(true);
    setFlag(ItemAcceptsInputMethod, false);
    setAntialiasing(false);
    // Qt may then skip clearing behind the item, so paint() has to cover the whole rectangle
    // itself; its first fill does that, even without a model.
    setOpaquePainting(true);
}

TimelineStrip::~TimelineStrip() = default;

EditorModel* TimelineStrip::editor() const { return editor_.data(); }

QObject* TimelineStrip::model() const { return editor_.data(); }

// Null, or an object that is not an EditorModel, leaves the strip without a model.
void TimelineStrip::setModel(QObject* m) {
    auto* e = qobject_cast<EditorModel*>(m);
    if (e == editor_) return;
    // The old model's signals are cut off before editor_ changes, or it would go on moving this
    // strip.
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    editor_ = e;
    if (e) {
        connections_ << connect(e, &EditorModel::assigned, this, [this] { projectAssigned(); });
        connections_ << connect(e, &EditorModel::timeChanged, this, [this] { followPlayhead(); });
        connections_ << connect(e->playback(), &PlaybackPart::currentLineIndexChanged, this,
                                [this] { updateSelectionFromPlayhead(); });
        connections_ << connect(e->timeline(), &TimelinePart::peaksChanged, this, [this] { update(); });
        connections_ << connect(e->timeline(), &TimelinePart::frameChanged, this, [this] { clampView(); });
        // This comes first because it fetches timeline_, which the play head's position depends on
        // once there are cuts. showAll() comes last, so a new model starts with the whole video in
        // view.
        projectAssigned();
        updateSelectionFromPlayhead();
        showAll();
    }
    emit modelChanged();
}

// --- the view --------------------------------------------------------------------

double TimelineStrip::duration() const {
    // The floor keeps the scale above zero for an empty or not yet measured video, since xAt()
    // divides by it.
    return editor() ? std::max(editor()->project().duration, 0.1) : 1;
}

double TimelineStrip::frameSeconds() const { return editor() ? editor()->timeline()->frameSeconds() : 1.0 / 30; }

void TimelineStrip::setViewStart(double t) {
    if (!std::isfinite(t)) return;
    viewStart_ = t;
    // Cleared for now only: clampView() sets it again if the scale still shows the whole video.
    wholeView_ = false;
    clampView();
}

void TimelineStrip::setSecondsPerPixel(double s) {
    if (!std::isfinite(s) || s <= 0) return;
    spp_ = s;
    wholeView_ = false;
    clampView();
}

// The scale runs from one frame a pixel out to the whole video across the width. For 60 s on 600
// pixels at 30 frames a second that is 1/30 to 0.1. A video too short for a frame a pixel has just
// the one scale that fits it.
void TimelineStrip::clampView() {
    const double w = std::max(width(), 1.0);
    const double most = duration() / w;
    const double least = std::min(frameSeconds(), most);
    // While the whole video is shown, a new width or length fits it again instead of keeping the
    // old scale.
    if (wholeView_) spp_ = most;
    spp_ = std::clamp(spp_, least, most);
    // Zooming out to the limit counts as showing everything again; the tolerance absorbs rounding
    // in the division.
    if (spp_ >= most * (1 - 1e-9)) wholeView_ = true;
    // The view ends no later than the video: with 60 s of video and 30 s visible, it starts at 30
    // at the latest.
    viewStart_ = std::clamp(viewStart_, 0.0, std::max(0.0, duration() - w * spp_));
    emit viewChanged();
    emit playheadChanged();
    update();
}

// Keeps the time under x where it is. With the view starting at 10 s, 0.1 s a pixel and x = 200,
// that time is 30 s; a factor of 2 gives 0.05 s a pixel and a start of 30 - 200 * 0.05 = 20 s.
void TimelineStrip::zoomAround(double factor, double x) {
    if (!std::isfinite(factor) || factor <= 0) return;
    const double t = timeAt(x);
    spp_ /= factor;
    wholeView_ = false;
    const double w = std::max(width(), 1.0);
    // The scale is limited before the start is worked out from it. Left to clampView() alone, the
    // start would belong to a scale that is then changed, and the view would slide at either end
    // of the zoom.
    spp_ = std::clamp(spp_, std::min(frameSeconds(), duration() / w), duration() / w);
    viewStart_ = t - x * spp_;
    clampView();
}

void TimelineStrip::showAll() {
    wholeView_ = true;
    viewStart_ = 0;
    clampView();
}

double TimelineStrip::xAt(double seconds) const { return (seconds - viewStart_) / spp_; }
double TimelineStrip::timeAt(double x) const { return viewStart_ + x * spp_; }

double TimelineStrip::blocksTop() const {
    if (height() < thinHeight) return 0;
    // The blocks take 38% of the height, within 22 to 44 pixels: a strip 100 high has them from y
    // = 62 down, one 40 high from y = 18.
    return height() - std::clamp(height() * 0.38, 22.0, 44.0);
}

void TimelineStrip::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    if (now.size() != before.size()) clampView();
}

// --- the play head and the selection ---------------------------------------------

double TimelineStrip::playheadSource() const {
    // The inverse of the conversion in seekTo(). Without cuts the two times differ by the trim
    // alone: output 3 s with a trim start of 5 s is source 8 s.
    if (!editor()) return 0;
    const Project& p = editor()->project();
    return p.cuts.empty() ? editor()->time() + p.trimStart : timeline_.toSource(editor()->time());
}

double TimelineStrip::playheadX() const {
    const double x = xAt(playheadSource());
    // -1 stands for a play head outside the view; keyPressEvent() tests for it too.
    return x >= 0 && x <= width() ? x : -1;
}

double TimelineStrip::value() const { return editor() ? editor()->time() : 0; }

void TimelineStrip::setValue(double seconds) {
    if (editor() && std::isfinite(seconds)) editor()->playback()->seek(seconds);
}

double TimelineStrip::maximumValue() const { return editor() ? editor()->format()->outputLength() : 0; }

void TimelineStrip::followPlayhead() {
    emit playheadChanged();
    valueTextMayHaveChanged();
    // The view stays still during a drag, because dragTo() reads times from pixel positions and a
    // scroll would move the held edge under a resting pointer.
    if (!editor() || hold_.dragging) return;
    const double t = playheadSource(), w = width() * spp_;
    // With 100 s visible from 0, passing 97 s moves the start to about 92 s, so the play head goes
    // on 5% into the new page.
    if (editor()->playing()) {
        // A page at a time, so the strip is drawn again only at a page's end.
        if (t > viewStart_ + w * 0.97 || t < viewStart_) setViewStart(t - w * 0.05);
    } else if (t > viewStart_ + w || t < viewStart_) {
        // When paused, a play head that left the view is brought to its middle; one still in view
        // moves nothing.
        setViewStart(t - w / 2);
    }
}

void TimelineStrip::projectAssigned() {
    if (!editor()) return;
    // playheadSource() and seekTo() convert through this copy, so it is renewed before clampView()
    // announces the play head and its listeners read the position.
    timeline_ = editor()->project().timeline();
    // A video whose length became known, or a selection that is gone.
    if (selected_ && !selectedIndex()) selected_.reset();
    clampView();
    valueTextMayHaveChanged();
    emit selectionChanged();
}

void TimelineStrip::updateSelectionFromPlayhead() {
    if (!editor()) return;
    // With no current line, as between two captions, the last selection stays.
    if (auto i = editor()->playback()->currentLineIndex()) select(editor()->project().lines[*i].id);
    valueTextMayHaveChanged();
}

void TimelineStrip::select(const std::optional<Uuid>& line) {
    if (line == selected_) return;
    selected_ = line;
    emit selectionChanged();
    valueTextMayHaveChanged();
    update();
}

void TimelineStrip::valueTextMayHaveChanged() {
    QString now = valueText();
    // This runs at every time change, but the text often stays the same; comparing it keeps the
    // signal to real changes.
    if (now == valueText_) return;
    valueText_ = std::move(now);
    emit valueTextChanged();
}

// The selection is held as an id and looked up each time, so it stays on its line when lines
// before it are added or removed.
std::optional<std::size_t> TimelineStrip::selectedIndex() const {
    if (!editor() || !selected_) return std::nullopt;
    const auto& lines = editor()->project().lines;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].id == *selected_) return i;
    return std::nullopt;
}

QString TimelineStrip::selectedLineID() const { return selected_ ? qs(selected_->text()) : QString(); }

QString TimelineStrip::valueText() const {
    if (!editor()) return {};
    const QString at = ViewHelper::timeLabel(editor()->time(), true);
    const int count = static_cast<int>(editor()->project().lines.size());
    // The caption's text is put in last: arg() replaces the lowest marker left in the string, so a
    // "%1" typed in a caption would otherwise be taken for one.
    if (auto i = selectedIndex())
        return tr("%1, line %2 of %3: %4")
            .arg(at)
            .arg(*i + 1)
            .arg(count)
            .arg(qs(editor()->project().lines[*i].text()));
    return tr("%1, %n caption lines", "", count).arg(at);
}

// --- drawing -----------------------------------------------------------------------

void TimelineStrip::paint(QPainter* painter) {
    const double w = width(), h = height();
    painter->fillRect(QRectF(0, 0, w, h), base_);
    if (!editor()) return;
    const Project& p = editor()->project();
    const double from = viewStart_, to = viewStart_ + w * spp_;
    const bool thin = h < thinHeight;
    const double top = thin ? 0 : rulerHeight, bottom = blocksTop();
    const double waveTop = top, waveBottom = thin ? 0 : bottom;

    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    painter->setFont(font);

    // The cuts, shaded over the waveform and the blocks.
    // In whole columns, and opaque (the red mixed with the background
    // here): translucent fills of many narrow rectangles cost tens of
    // microseconds apiece in the raster engine, opaque ones next to nothing.
    QVarLengthArray<QRect, 256> cuts;
    for (const Cut& c : p.cuts) {
        if (c.end < from || c.start > to) continue;
        // The ends are limited to a pixel outside the strip before the conversion to int, as a
        // long cut zoomed in can reach very far out. Part columns count whole: a cut from 10.4 to
        // 12.2 covers columns 10 to 12.
        const int x0 = static_cast<int>(std::floor(std::max(xAt(c.start), -1.0)));
        const int x1 = static_cast<int>(std::ceil(std::min(xAt(c.end), w + 1)));
        cuts.append(QRect(x0, static_cast<int>(top), std::max(x1 - x0, 1), static_cast<int>(h - top)));
    }
    const double share = 70.0 / 255;
    // The same result as laying the red over the background at 70/255: on a black background the
    // red channel is 214 * 70 / 255, about 59.
    const QColor cutColour = QColor::fromRgbF(static_cast<float>(base_.redF() + (214 / 255.0 - base_.redF()) * share),
                                              static_cast<float>(base_.greenF() + (69 / 255.0 - base_.greenF()) * share),
                                              static_cast<float>(base_.blueF() + (65 / 255.0 - base_.blueF()) * share));
    for (const QRect& r : cuts) painter->fillRect(r, cutColour);

    // The waveform: one column a pixel, from the level nearest a column.
    const auto& peaks = editor()->timeline()->peaks();
    if (peaks && peaks->hasSound() && waveBottom - waveTop > 6) {
        const std::size_t level = peaks->levelFor(spp_);
        // Drawn to the loudest peak of the whole sound, so that a quiet
        // recording shows its shape too (the coarsest level holds it in a
        // few blocks).
        const Waveform::Level& top = peaks->levels.back();
        // The lower limit also bounds the gain at 127 / 6, about 21 times, and keeps the division
        // below away from zero.
        int loudest = 6;  // of 127: a near-silent recording stays near-flat
        for (std::size_t i = 0; i < top.low.size(); ++i)
            loudest = std::max({loudest, -static_cast<int>(top.low[i]), static_cast<int>(top.high[i])});
        // Scaled so that a peak of loudest / 127 ends one pixel inside the band.
        const double mid = (waveTop + waveBottom) / 2, half = ((waveBottom - waveTop) / 2 - 1) * 127.0 / loudest;
        QVarLengthArray<QLineF, 2048> columns;
        const int n = static_cast<int>(std::ceil(w));
        for (int x = 0; x < n; ++x) {
            const double t0 = from + x * spp_;
            const auto [lo, hi] = peaks->range(t0, t0 + spp_, level);
            if (hi <= lo) continue;
            columns.append(QLineF(x + 0.5, mid - hi * half, x + 0.5, mid - lo * half + 0.5));
        }
        QColor wave = text_;
        wave.setAlphaF(0.45);
        painter->setPen(QPen(wave, 1));
        painter->drawLines(columns.data(), static_cast<int>(columns.size()));
    } else if (waveBottom - waveTop > 12) {
        // Why there is no waveform (yet).
        const bool making = editor()->timeline()->makingPeaks();
        QColor note = text_;
        note.setAlphaF(0.5);
        painter->setPen(note);
        painter->drawText(QRectF(0, waveTop, w, waveBottom - waveTop), Qt::AlignCenter,
                          making ? tr("Reading the sound…") : tr("No sound"));
    }

    // Shot changes: thin ticks along the top of the waveform.
    const auto& shots = p.camera.shots;
    if (!thin) {
        QColor tick = text_;
        tick.setAlphaF(0.6);
        painter->setPen(QPen(tick, 1));
        // Starts at 1, since the first shot begins the video and is no change.
        for (std::size_t i = 1; i < shots.size(); ++i) {
            if (shots[i].start < from || shots[i].start > to) continue;
            const double x = std::round(xAt(shots[i].start)) + 0.5;
            painter->drawLine(QLineF(x, top, x, top + 8));
        }
    }

    // The time labels.
    if (!thin) {
        QColor label = text_;
        label.setAlphaF(0.7);
        painter->setPen(label);
        const double step = tickStep(spp_, 70);
        // Ticks are whole multiples of the step counted from zero, so they stay on round times
        // while the view scrolls. The first lies at or before the left edge, which keeps a label
        // that is partly scrolled out: from 12.3 s with a step of 5, they start at 10.
        for (auto k = static_cast<long long>(std::floor(from / step)); k * step <= to; ++k) {
            const double t = k * step, x = std::round(xAt(t)) + 0.5;
            painter->drawLine(QLineF(x, 0, x, 4));
            // A hair later, so that 0.8 made of steps reads 0:00.8, not 0:00.7.
            painter->drawText(QPointF(x + 3, rulerHeight - 3), ViewHelper::timeLabel(t + 1e-6, step < 1));
        }
    }

    // The caption blocks of the visible stretch.
    const auto& lines = p.lines;
    const auto selected = selectedIndex();
    const double blockTop = bottom + 2, blockHeight = h - bottom - 4;
    QColor fill = accent_, selectedFill = accent_, edge = accent_.darker(130);
    fill.setAlphaF(0.35);
    selectedFill.setAlphaF(0.75);
    // Blocks a few pixels wide or less (a zoomed-out hour) are drawn as
    // runs: one fill for the columns that neighbouring blocks cover.
    const int runTop = static_cast<int>(blockTop), runHeight = static_cast<int>(blockHeight);
    // runTo below runFrom means no run is open.
    int runFrom = 0, runTo = -1;  // whole columns, inclusive
    auto flush = [&] {
        if (runTo >= runFrom) painter->fillRect(QRect(runFrom, runTop, runTo - runFrom + 1, runHeight), fill);
        runTo = runFrom - 1;
    };
    // Begins at the first line reaching into the view and stops at the first one past it, so the
    // cost follows what is visible and not the length of the video.
    for (std::size_t i = firstEndingAfter(lines, from); i < lines.size() && lines[i].start() <= to; ++i) {
        const CaptionLine& line = lines[i];
        if (line.words.empty()) continue;
        const double x0 = xAt(line.start()), x1 = xAt(line.end());
        const double bw = std::max(x1 - x0, 1.0);
        const bool isSelected = selected && *selected == i;
        if (bw < 4 && !isSelected) {
            // The tiny subtraction keeps a block ending exactly on a column's edge out of the next
            // column: from 10, 2 wide, it covers 10 and 11.
            const int c0 = static_cast<int>(std::floor(x0)), c1 = static_cast<int>(std::floor(x0 + bw - 1e-9));
            // A run ending at column 11 takes in a block starting at 12, while one starting at 13
            // opens a new run. The fill is translucent, so filling a shared column once per block
            // would darken it.
            if (c0 > runTo + 1) {
                flush();
                runFrom = c0;
            }
            runTo = std::max(runTo, c1);
            continue;
        }
        // The open run ends here, or narrow blocks after this one could extend it across this
        // block.
        flush();
        const QRectF r(x0, blockTop, bw, blockHeight);
        painter->fillRect(r, isSelected ? selectedFill : fill);
        if (bw < 4) continue;
        painter->setPen(QPen(edge, 1));
        painter->drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        // The word boundaries, once there is room for them.
        if (bw / static_cast<double>(line.words.size()) >= wordPixels) {
            QColor mark = text_;
            mark.setAlphaF(0.45);
            painter->setPen(QPen(mark, 1, Qt::DotLine));
            for (std::size_t k = 1; k < line.words.size(); ++k) {
                const double x = std::round(xAt(line.words[k].start)) + 0.5;
                painter->drawLine(QLineF(x, blockTop + 2, x, blockTop + blockHeight - 2));
            }
        }
        if (bw > 24) {
            painter->setPen(isSelected ? QColor(Qt::white) : text_);
            // Cut to the strip, so a block that starts left of the view shows its text from the
            // left edge.
            const QRectF inside = r.adjusted(4, 0, -3, 0).intersected(QRectF(0, 0, w, h));
            painter->drawText(inside, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, qs(line.text()));
        }
    }
    // Draws the run still open when the last visible block was a narrow one.
    flush();

    // The trim: its outside dimmed, a handle at each end.
    const QColor dim(0, 0, 0, 90);
    const double ts = xAt(p.trimStart), te = xAt(p.trimEnd);
    if (ts > 0) painter->fillRect(QRectF(0, 0, std::min(ts, w), h), dim);
    // With the trim's end left of the view, the whole strip is dimmed.
    if (te < w) painter->fillRect(QRectF(std::max(te, 0.0), 0, w - std::max(te, 0.0), h), dim);
    for (double x : {ts, te}) {
        if (x < -4 || x > w + 4) continue;
        painter->fillRect(QRectF(x - 1, 0, 2, h), accent_);
        painter->fillRect(QRectF(x - 3, 0, 6, thin ? h : 12), accent_);
    }
}

// --- the mouse -------------------------------------------------------------------

TimelineStrip::Hold TimelineStrip::hit(QPointF at) const {
    // Decides both what a press takes hold of and which pointer a hover shows, so the two agree.
    // Trim handles are tried before cuts and blocks, and whatever matches nothing is a seek.
    Hold h;
    h.pressedAt = at;
    h.pressedTime = timeAt(at.x());
    h.grip = Grip::seek;
    if (!editor()) return h;
    const Project& p = editor()->project();
    const double x = at.x();
    const bool inBlocks = at.y() >= blocksTop();

    // On a thin strip blocksTop() is 0 and every point counts as in the blocks, so the handles are
    // tried there as well. If both are in reach, the start wins.
    if (!inBlocks || height() < thinHeight) {
        for (auto [t, grip] : {std::pair{p.trimStart, Grip::trimStart}, {p.trimEnd, Grip::trimEnd}})
            if (std::abs(xAt(t) - x) <= grabPixels) {
                h.grip = grip;
                return h;
            }
    }
    if (!inBlocks) {
        for (std::size_t i = 0; i < p.cuts.size(); ++i)
            if (h.pressedTime >= p.cuts[i].start && h.pressedTime <= p.cuts[i].end) {
                h.grip = Grip::cut;
                h.cut = static_cast<int>(i);
                return h;
            }
        return h;
    }

    // The block under the pointer, or the one whose edge is nearest it.
    const auto& lines = p.lines;
    // The reach in seconds: 5 pixels at 0.1 s a pixel is 0.5 s, so lines just beside the pointer
    // are looked at too.
    const double slack = grabPixels * spp_;
    std::optional<std::size_t> best;
    double bestDistance = 1e9;
    for (std::size_t i = firstEndingAfter(lines, h.pressedTime - slack);
         i < lines.size() && lines[i].start() <= h.pressedTime + slack; ++i) {
        if (lines[i].words.empty()) continue;
        const double x0 = xAt(lines[i].start()), x1 = xAt(lines[i].end());
        const double d = x < x0 ? x0 - x : x > x1 ? x - x1 : 0;
        // Strictly less, so where two blocks touch the earlier one is taken.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (!best || bestDistance > grabPixels) return h;
    const CaptionLine& line = lines[*best];
    h.line = line.id;
    // The times at the press are kept, as dragTo() moves the line from these and not from where
    // the drag has already put it.
    h.lineStart = line.start();
    h.lineEnd = line.end();
    const double x0 = xAt(line.start()), x1 = xAt(line.end());
    // Below 15 pixels the two edge zones would leave hardly any middle, so a narrow block can only
    // be moved whole.
    const bool wide = x1 - x0 >= 3 * grabPixels;
    if (wide && std::abs(x - x0) <= grabPixels) h.grip = Grip::lineStart;
    else if (wide && std::abs(x - x1) <= grabPixels) h.grip = Grip::lineEnd;
    else {
        h.grip = Grip::line;
        if ((x1 - x0) / static_cast<double>(line.words.size()) >= wordPixels)
            for (std::size_t k = 1; k < line.words.size(); ++k)
                if (std::abs(xAt(line.words[k].start) - x) <= grabPixels) {
                    h.grip = Grip::wordStart;
                    h.word = line.words[k].id;
                    break;
                }
    }
    return h;
}

void TimelineStrip::mousePressEvent(QMouseEvent* e) {
    forceActiveFocus(Qt::MouseFocusReason);
    if (!editor()) return;
    hold_ = hit(e->position());
    // Keeps a surrounding item such as a Flickable from taking over the drag.
    setKeepMouseGrab(true);
    if (hold_.line) select(hold_.line);
    if (hold_.grip == Grip::seek) seekTo(hold_.pressedTime);
    e->accept();
}

void TimelineStrip::mouseMoveEvent(QMouseEvent* e) {
    if (hold_.grip == Grip::none || !editor()) return;
    const QPointF d = e->position() - hold_.pressedAt;
    if (!hold_.dragging && ViewHelper::isDrag(d.x(), d.y())) {
        hold_.dragging = true;
        const bool trim = hold_.grip == Grip::trimStart || hold_.grip == Grip::trimEnd;
        // The targets are gathered once, as the drag begins, and serve until endDrag() clears
        // them.
        snapTargets_ = editor()->timeline()->snapTargets(hold_.line, !trim);
    }
    // Holding Alt turns snapping off, and it is read at each move, so it can change in the middle
    // of a drag.
    if (hold_.dragging) dragTo(e->position(), !(e->modifiers() & Qt::AltModifier));
    e->accept();
}

void TimelineStrip::mouseReleaseEvent(QMouseEvent* e) {
    if (!editor()) return;
    if (hold_.dragging) {
        // The release position is applied before the drag is closed, or the movement since the
        // last move event would be lost.
        dragTo(e->position(), !(e->modifiers() & Qt::AltModifier));
        endDrag();
    } else if (hold_.grip == Grip::cut) {
        // Only a click does this; dragging from a cut seeks instead.
        editor()->format()->keepCut(hold_.cut);
    } else if (hold_.grip != Grip::none && hold_.grip != Grip::seek) {
        seekTo(hold_.pressedTime);  // a click on a block or a handle seeks there
    }
    hold_ = {};
    setKeepMouseGrab(false);
    e->accept();
}

void TimelineStrip::hoverMoveEvent(QHoverEvent* e) {
    // What a press here would take hold of, shown by the pointer.
    switch (hit(e->position()).grip) {
    case Grip::lineStart:
    case Grip::lineEnd:
    case Grip::wordStart:
    case Grip::trimStart:
    case Grip::trimEnd: setCursor(Qt::SizeHorCursor); break;
    case Grip::line: setCursor(Qt::OpenHandCursor); break;
    case Grip::cut: setCursor(Qt::PointingHandCursor); break;
    default: unsetCursor(); break;
    }
}

void TimelineStrip::mouseUngrabEvent() {
    // After an ordinary release hold_ is already empty, so this acts only when the grab is lost in
    // the middle of a drag.
    if (hold_.dragging) endDrag();
    hold_ = {};
}

double TimelineStrip::snap(double t, bool on) const {
    if (!on) return t;
    // The reach is in pixels, so it feels the same at any zoom: 7 pixels at 0.1 s a pixel is 0.7
    // s. With no target that near, t is returned as it is.
    return Snapping::nearest(snapTargets_, t, snapPixels * spp_).value_or(t);
}

void TimelineStrip::dragTo(QPointF at, bool snapping) {
    EditorModel* m = editor();
    const double t = timeAt(at.x());
    const QString line = hold_.line ? qs(hold_.line->text()) : QString();
    switch (hold_.grip) {
    case Grip::lineStart: m->captions()->dragLineStart(line, snap(t, snapping)); break;
    case Grip::lineEnd: m->captions()->dragLineEnd(line, snap(t, snapping)); break;
    case Grip::wordStart:
        if (hold_.word) m->captions()->dragWordStart(line, qs(hold_.word->text()), snap(t, snapping));
        break;
    case Grip::line: {
        // The start or the end lands on a target, whichever is nearer one.
        const double start = hold_.lineStart + (t - hold_.pressedTime), length = hold_.lineEnd - hold_.lineStart;
        // A line from 10 to 12 s, pressed at 11 and dragged to 14.5, has its start at 13.5 and its
        // end at 15.5 before snapping. Each value here is the pull of a target on that end, 0 when
        // there is none.
        const double byStart = snap(start, snapping) - start, byEnd = snap(start + length, snapping) - (start + length);
        // A pull of 0 yields to the other end. Otherwise the smaller wins: +0.2 at the start and
        // -0.1 at the end shift the line by -0.1, so its length stays the same.
        const double shift = byStart == 0 ? byEnd : byEnd == 0 ? byStart : std::abs(byStart) <= std::abs(byEnd) ? byStart : byEnd;
        m->captions()->dragLine(line, start + shift);
        break;
    }
    case Grip::trimStart: m->format()->dragTrimStart(snap(t, snapping)); break;
    case Grip::trimEnd: m->format()->dragTrimEnd(snap(t, snapping)); break;
    case Grip::seek:
    case Grip::cut: seekTo(t); break;
    case Grip::none: break;
    }
}

void TimelineStrip::endDrag() {
    EditorModel* m = editor();
    if (!m) return;
    // Reads the grip, so callers clear hold_ only afterwards.
    switch (hold_.grip) {
    case Grip::trimStart:
    case Grip::trimEnd: m->format()->endTrimDrag(); break;
    case Grip::lineStart:
    case Grip::lineEnd:
    case Grip::wordStart:
    case Grip::line: m->captions()->endTimeDrag(); break;
    default: break;
    }
    hold_.dragging = false;
    snapTargets_.clear();
}

void TimelineStrip::seekTo(double source) {
    if (!editor()) return;
    const Project& p = editor()->project();
    const double output = p.cuts.empty() ? source - p.trimStart : timeline_.toOutput(source);
    // A press outside an uncut video's trim lands on its nearer end. The inner max keeps the upper
    // limit from falling below 0, which std::clamp does not allow.
    editor()->playback()->seek(std::clamp(output, 0.0, std::max(editor()->format()->outputLength(), 0.0)));
}

// --- the wheel, pinches and keys ---------------------------------------------------

void TimelineStrip::wheelEvent(QWheelEvent* e) {
    const QPoint angle = e->angleDelta();
    if (e->modifiers() & Qt::ControlModifier) {
        // A usual wheel notch of 120 zooms by the square root of 2, so two notches double the
        // scale.
        zoomAround(std::pow(2.0, angle.y() / 240.0), e->position().x());
    } else {
        // Sideways movement wins over vertical. One notch up moves the view 80 pixels' worth of
        // time earlier, whatever the zoom.
        const int steps = angle.x() != 0 ? -angle.x() : -angle.y();
        setViewStart(viewStart_ + steps / 120.0 * 80 * spp_);
    }
    e->accept();
}

bool TimelineStrip::event(QEvent* e) {
    if (e->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture gives a relative change: 0.1 zooms in by 1.1. Its position is in scene
            // coordinates, while zoomAround() expects the item's own.
            zoomAround(1 + g->value(), mapFromScene(g->scenePosition()).x());
            return true;
        }
    }
    return QQuickPaintedItem::event(e);
}

void TimelineStrip::keyPressEvent(QKeyEvent* e) {
    EditorModel* m = editor();
    const auto mods = e->modifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    const bool left = e->key() == Qt::Key_Left, right = e->key() == Qt::Key_Right;
    if (!m || !(left || right) || !(mods & Qt::AltModifier)) {
        if (m && (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Equal || e->key() == Qt::Key_Minus) &&
            !(mods & Qt::AltModifier)) {
            // Zooms around the play head if it is in view, else around the middle.
            const double x = playheadX() >= 0 ? playheadX() : width() / 2;
            zoomAround(e->key() == Qt::Key_Minus ? 0.5 : 2, x);
            e->accept();
            return;
        }
        e->ignore();
        return;
    }
    // Accepted before the selection is checked, so Alt with an arrow goes no further even when no
    // line is selected.
    e->accept();
    const auto index = selectedIndex();
    if (!index) return;
    const QString line = qs(m->project().lines[*index].id.text());
    const double step = (left ? -1 : 1) * frameSeconds();
    // The modifiers must match exactly, so Alt, Shift and Ctrl together move nothing.
    if (mods == Qt::AltModifier) m->captions()->nudgeLineStart(line, step);
    else if (mods == (Qt::AltModifier | Qt::ShiftModifier)) m->captions()->nudgeLineEnd(line, step);
    else if (mods == (Qt::AltModifier | Qt::ControlModifier)) m->captions()->nudgeLine(line, step);
}

void TimelineStrip::keyReleaseEvent(QKeyEvent* e) { e->ignore(); }

}  // namespace orvana
