/*
 * Reads and edits the project's caption style for the Style tab, and turns position choices and
 * drags into a height on the canvas. The field setters go through setStyleField, which edits a
 * copy of the style and hands it to the editor if it differs. The editor's assigned signal then
 * leads back to projectAssigned, which emits styleChanged and drops the kept caption height when
 * it no longer holds. Placing the captions at the bottom or by a drag needs that height, so both
 * ask tallestCaption, which lays the captions out and keeps the result per canvas.
 */
#include "editor/look_part.h"

#include "editor/editor_model.h"
#include "editor/qt_values.h"
#include "model/placement.h"
#include "render/painter.h"
#include "render/scene.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace orvana {

LookPart::LookPart(EditorModel& editor) : QObject(&editor), editor_(editor) {
    connect(&editor_, &EditorModel::assigned, this, &LookPart::projectAssigned);
    connect(&editor_, &EditorModel::canvasChanged, this, &LookPart::appButtonsAreaChanged);
}

// Defined here because the header merely declares CaptionPainter, and the unique_ptr needs the
// whole type to delete it.
LookPart::~LookPart() = default;

void LookPart::projectAssigned(const Project& before) {
    const Project& now = editor_.project();
    // The captions' height stays while only their place changes (a drag).
    auto unplaced = [](CaptionStyle s) {
        // With y set to 0 in both copies, styles that differ in y alone compare equal: 0.7 and 0.8
        // both become 0.
        s.y = 0;
        return s;
    };
    // These are the project's inputs to the measured height. The canvas is not among them:
    // tallestCaption compares it with the one it measured on.
    if (before.lines != now.lines || unplaced(before.style) != unplaced(now.style) ||
        before.trimStart != now.trimStart || before.trimEnd != now.trimEnd)
        tallest_.reset();
    if (before.style != now.style) emit styleChanged();
}

// An edit that leaves the style equal makes no project edit, so a control that writes back the
// value it just read adds no undo step. Edits with the same merge key can join into one step, as a
// slider's or a drag's; switches pass no key.
void LookPart::setStyleField(const std::function<void(CaptionStyle&)>& edit, const std::string& name,
                             const std::string& mergeKey) {
    CaptionStyle s = editor_.project().style;
    edit(s);
    if (s != editor_.project().style) editor_.editProject([&](Project& p) { p.style = s; }, {name, mergeKey});
}

QString LookPart::styleKind() const { return qs(rawText(editor_.project().style.kind)); }
QString LookPart::font() const { return qs(editor_.project().style.font); }
void LookPart::setFont(const QString& v) {
    setStyleField([&](CaptionStyle& s) { s.font = v.toStdString(); }, "Font", "font");
}
double LookPart::size() const { return editor_.project().style.size; }
void LookPart::setSize(double v) {
    setStyleField([&](CaptionStyle& s) { s.size = v; }, "Size", "size");
}
QColor LookPart::textColor() const { return toQColor(editor_.project().style.text); }
void LookPart::setTextColor(const QColor& c) {
    setStyleField([&](CaptionStyle& s) { s.text = fromQColor(c); }, "Text Colour", "text");
}
QColor LookPart::highlightColor() const { return toQColor(editor_.project().style.highlight); }
void LookPart::setHighlightColor(const QColor& c) {
    setStyleField([&](CaptionStyle& s) { s.highlight = fromQColor(c); }, "Highlight Colour", "highlight");
}
QColor LookPart::boxColor() const { return toQColor(editor_.project().style.box); }
void LookPart::setBoxColor(const QColor& c) {
    setStyleField([&](CaptionStyle& s) { s.box = fromQColor(c); }, "Box Colour", "box");
}
QColor LookPart::outlineColor() const { return toQColor(editor_.project().style.outline); }
void LookPart::setOutlineColor(const QColor& c) {
    setStyleField([&](CaptionStyle& s) { s.outline = fromQColor(c); }, "Outline Colour", "outline");
}
double LookPart::styleY() const { return editor_.project().style.y; }
void LookPart::setStyleY(double v) {
    setStyleField([&](CaptionStyle& s) { s.y = v; }, "Position", "y");
}
bool LookPart::uppercase() const { return editor_.project().style.uppercase; }
void LookPart::setUppercase(bool v) {
    setStyleField([&](CaptionStyle& s) { s.uppercase = v; }, "Capital Letters");
}
bool LookPart::clearOfButtons() const { return editor_.project().style.clearOfButtons; }
void LookPart::setClearOfButtons(bool v) {
    setStyleField([&](CaptionStyle& s) { s.clearOfButtons = v; }, "Clear of App Buttons");
}

bool LookPart::colourBySpeaker() const { return editor_.project().style.colourBySpeaker; }
void LookPart::setColourBySpeaker(bool v) {
    setStyleField([&](CaptionStyle& s) { s.colourBySpeaker = v; }, tr("Colour by Speaker").toStdString());
}

QVariant LookPart::appButtonsAreaValue() const {
    const auto area = CaptionPlacement::covered(editor_.canvas());
    if (!area) return {};
    return QVariantMap{{"bottom", area->bottom}, {"right", area->right}, {"rightTop", area->rightTop}};
}

void LookPart::setShowAppButtons(bool on) {
    if (on == showAppButtons_) return;
    showAppButtons_ = on;
    emit showAppButtonsChanged();
}

void LookPart::applyPreset(const QString& kind) {
    // An unknown name leaves the style as it is.
    if (auto k = styleKindFromRaw(kind.toStdString())) applyPreset(*k);
}

// The present style goes in with the kind, so that the preset can carry over what it keeps.
void LookPart::applyPreset(StyleKind kind) {
    editor_.editProject([&](Project& p) { p.style = CaptionStyle::preset(kind, p.style); }, {"Caption Style", {}});
}

// A name that matches no position changes nothing. The other positions use their fixed height;
// bottom is worked out from the tallest caption, so that the whole block fits and not just a short
// line.
void LookPart::setPosition(const QString& raw) {
    for (CaptionPosition p : allCaptionPositions) {
        if (qs(rawText(p)) != raw) continue;
        double y = positionY(p);
        if (p == CaptionPosition::bottom)
            y = CaptionPlacement::bottomY(editor_.placementCanvas(), tallestCaption(), y);
        setStyleField([&](CaptionStyle& s) { s.y = y; }, "Position");
    }
}

void LookPart::dragCaptions(double from, double wanted) {
    // A pointer position that is not a number or infinite is dropped before it can reach the
    // style.
    if (!std::isfinite(wanted)) return;
    const double y = CaptionPlacement::dragged(editor_.placementCanvas(), from, wanted, tallestCaption());
    // Shares its name and merge key with setStyleY.
    setStyleField([&](CaptionStyle& s) { s.y = y; }, "Position", "y");
}

double LookPart::tallestCaption() const {
    const Size canvas = editor_.placementCanvas();
    // A kept height counts for the canvas it was measured on, as the layout depends on the canvas.
    if (tallest_ && tallest_->first == canvas) return tallest_->second;
    if (!measure_) measure_ = std::make_unique<CaptionPainter>();
    const RenderScene scene(editor_.project());
    double most = 0;
    for (const CaptionLine& line : scene.lines) {
        const auto layout = measure_->layout(line.words, scene.style, canvas);
        if (!layout || layout->rowRects.empty()) continue;
        // From the first row's top to the last row's bottom, gaps included: rows at 900–960 and
        // 970–1030 make 130.
        most = std::max(most, layout->rowRects.back().maxY() - layout->rowRects.front().minY());
    }
    // Before there are captions: two rows at the style's size, as most lines take.
    if (!(most > 0)) most = 2 * 1.28 * CaptionLayout::baseSize(scene.style, canvas);
    // Without captions and with a base size of 60, the two rows make 153.6, which is 0.08 of a
    // canvas 1920 high. A canvas without height gives 0 instead of a division by zero.
    const double fraction = canvas.height > 0 ? most / canvas.height : 0;
    tallest_ = std::pair{canvas, fraction};
    return fraction;
}

}  // namespace orvana
