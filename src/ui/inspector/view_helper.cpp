/*
 * Supplies the inspector's QML with lists, labels and limits, and applies its trim and caption
 * edits to the editor's model. The list builders turn enumerations and font tables into maps, with
 * raw names as identifiers and display text beside them. Trim edits share one helper that copies
 * the project, changes and clamps the copy, and writes it back only if it differs. Nothing is kept
 * between calls except the installed font families, read on first use. Where a position can't be
 * computed the result is NaN, to be tested before use.
 */
#include "ui/inspector/view_helper.h"
#include "editor/core_text.h"

#include "editor/app_settings.h"
#include "render/fonts.h"

#include "editor/editor_model.h"
#include "model/caption.h"
#include "model/project.h"
#include "speech/aligner.h"

#include <QFile>
#include <QLocale>
#include <QQuickItem>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvana {

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QVariantMap choice(std::string_view value, const QString& label) {
    return {{"value", qs(value)}, {"label", label}};
}

// The trim edits all take the project as it is, change one end and clamp.
// A slider's movements share `mergeKey`, so a drag is one step to undo.
void editTrim(QObject* target, const std::function<void(Project&, double time)>& edit, std::string mergeKey = {}) {
    // The cast gives null for a missing object as well as for one of another type, so in both
    // cases the edit does nothing.
    auto* model = qobject_cast<EditorModel*>(target);
    if (!model) return;
    const double time = model->playback()->time();
    Project p = model->project();
    edit(p, time);
    p.clampTrim();
    // Compared after clamping, so a slider pushed further against its bound writes no new project.
    if (p == model->project()) return;
    model->setProject(std::move(p), {"Trim", std::move(mergeKey)});
}

}  // namespace

ViewHelper::ViewHelper(QObject* parent) : QObject(parent) {}

QVariantList ViewHelper::styleKinds() {
    QVariantList out;
    for (StyleKind k : allStyleKinds)
        out.push_back(QVariantMap{{"kind", qs(rawText(k))}, {"title", shownText(displayTitle(k))}, {"icon", qs(iconName(k))}});
    return out;
}

QString ViewHelper::unsayableNote(const QString& list, const QString& language) {
    return AppSettings::unsayableNote(list, language);
}

QVariantList ViewHelper::fonts() {
    QVariantList out;
    for (const CaptionFont& f : CaptionFont::all())
        out.push_back(QVariantMap{{"id", qs(f.id)}, {"title", qs(f.title)}});
    return out;
}

namespace {

// The match is exact, including case, and covers the whole string: a built-in id with a style
// suffix doesn't count as built in.
bool builtIn(const QString& font) {
    for (const CaptionFont& f : CaptionFont::all())
        if (qs(f.id) == font) return true;
    return false;
}

// "Lato:style=Bold" gives "Lato"; a name without a colon comes back whole.
QString familyOf(const QString& font) { return font.section(QLatin1Char(':'), 0, 0); }

}  // namespace

QVariantList ViewHelper::fontChoices(const QString& current) {
    QVariantList out = fonts();
    // Without this entry the menu would have none whose id equals the style's font. The id keeps
    // the full string while the title is made readable: "Lato:style=Bold" is listed as "Lato
    // Bold".
    if (!current.isEmpty() && !builtIn(current)) {
        QString title = familyOf(current);
        const QString style = current.section(QStringLiteral(":style="), 1, 1);
        if (!style.isEmpty()) title += QLatin1Char(' ') + style;
        out.push_back(QVariantMap{{"id", current}, {"title", title}});
    }
    out.push_back(QVariantMap{{"id", QStringLiteral("more")}, {"title", tr("More fonts…")}});
    return out;
}

QStringList ViewHelper::installedFamilies() {
    // The static is filled once, on the first call, so a font installed later isn't listed until
    // the program restarts.
    static const QStringList families = [] {
        QStringList out;
        for (const auto& f : FontCatalog::families()) out << qs(f);
        return out;
    }();
    return families;
}

QStringList ViewHelper::familiesMatching(const QString& filter) {
    const QString wanted = filter.trimmed();
    if (wanted.isEmpty()) return installedFamilies();
    QStringList out;
    for (const auto& f : installedFamilies())
        if (f.contains(wanted, Qt::CaseInsensitive)) out << f;
    return out;
}

QStringList ViewHelper::familyStyles(const QString& family) {
    QStringList out;
    for (const auto& s : FontCatalog::styles(family.toStdString())) out << qs(s);
    return out;
}

QFont ViewHelper::nameFont(const QString& family, const QString& style) {
    const QString name = style.isEmpty() ? family : family + QLatin1Char(' ') + style;
    QFont font;
    // When the check fails the font keeps its default family, so the name is still shown in the
    // interface font.
    if (FontCatalog::draws(family.toStdString(), style.toStdString(), name.toStdString())) {
        font.setFamily(family);
        if (!style.isEmpty()) font.setStyleName(style);
    }
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPixelSize(16);
    return font;
}

QString ViewHelper::fontName(const QString& family, const QString& style) {
    return style.isEmpty() ? family : family + QStringLiteral(":style=") + style;
}

QString ViewHelper::missingFontNote(const QString& font) {
    // Only the family is looked up, ignoring case; a missing style of an installed family gives no
    // note.
    if (font.isEmpty() || builtIn(font) || installedFamilies().contains(familyOf(font), Qt::CaseInsensitive)) return {};
    // The two-argument form of arg fills both places in one pass, so a "%2" inside a family name
    // stays as it is. The fallback named is the first entry of the built-in table, so that table's
    // order matters here.
    return tr("“%1” is not installed on this computer; captions are drawn with %2.")
        .arg(familyOf(font), qs(CaptionFont::all().front().title));
}

QVariantList ViewHelper::positions() {
    QVariantList out;
    for (CaptionPosition p : allCaptionPositions) out.push_back(choice(rawText(p), shownText(displayTitle(p))));
    return out;
}

QVariantList ViewHelper::aspects() {
    // The labels belong to the format tab; the enumeration carries only raw names.
    QVariantList out;
    for (Aspect a : allAspects) {
        QString label;
        // There is no default case, so compilers can warn when a new shape has no label here;
        // until then its label would be empty.
        switch (a) {
            case Aspect::original: label = tr("Original"); break;
            case Aspect::vertical: label = "9:16"; break;
            case Aspect::square: label = "1:1"; break;
            case Aspect::portrait: label = "4:5"; break;
            case Aspect::wide: label = "16:9"; break;
        }
        out.push_back(choice(rawText(a), label));
    }
    return out;
}

QVariantList ViewHelper::fills() {
    QVariantList out;
    for (FillMode f : allFillModes) {
        QString label;
        switch (f) {
            case FillMode::fit: label = tr("Fit"); break;
            case FillMode::fill: label = tr("Fill"); break;
            case FillMode::blur: label = tr("Blurred fill"); break;
        }
        out.push_back(choice(rawText(f), label));
    }
    return out;
}

// With the user's decimal sign: "0:03.5" reads "0:03,5" in German.
QString ViewHelper::timeLabel(double seconds, bool tenths) {
    // The qualified name is needed: inside the class, timeLabel alone would find this member and
    // hide the free function.
    return qs(orvana::timeLabel(seconds, tenths)).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

double ViewHelper::trimmedLength(double trimStart, double trimEnd) { return std::max(trimEnd - trimStart, 0.0); }

// A trim of no length still gives a range of 0.1, so the slider's two ends never coincide.
double ViewHelper::sliderEnd(double trimStart, double trimEnd) {
    return std::max(trimmedLength(trimStart, trimEnd), 0.1);
}

double ViewHelper::aspectRatio(QSizeF canvas) { return canvas.width() / std::max(canvas.height(), 1.0); }

// The straight distance counts, not each axis: (4, 4) is about 5.7 and still a click, (4, 5) is
// about 6.4 and a drag.
bool ViewHelper::isDrag(double dx, double dy) { return std::hypot(dx, dy) >= dragThreshold(); }

double ViewHelper::captionY(double y, double height) {
    // Written as a negation so that a NaN height is refused along with zero and negative ones.
    if (!(height > 0)) return std::numeric_limits<double>::quiet_NaN();
    return std::clamp(y / height, 0.05, 0.95);
}

void ViewHelper::placeCaptions(QObject* target, double y, double height, double from) {
    auto* model = qobject_cast<EditorModel*>(target);
    const double v = captionY(y, height);
    // A picture without height makes v NaN, which must not reach the style.
    if (model && std::isfinite(v)) model->look()->dragCaptions(from, v);
}

QString ViewHelper::positionFor(double y) { return qs(rawText(orvana::positionFor(y))); }

double ViewHelper::positionY(const QString& raw) {
    for (CaptionPosition p : allCaptionPositions)
        if (qs(rawText(p)) == raw) return orvana::positionY(p);
    return std::numeric_limits<double>::quiet_NaN();
}

bool ViewHelper::usesBoxColour(const QString& kind) {
    auto k = styleKindFromRaw(kind.toStdString());
    return k == StyleKind::boxed || k == StyleKind::lowerThird || k == StyleKind::typewriter;
}

// Values are compared as strings, and an entry without the key reads as empty. The first match
// wins.
int ViewHelper::indexOf(const QVariantList& list, const QString& key, const QString& value) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].toMap().value(key).toString() == value) return static_cast<int>(i);
    return -1;
}

QVariantList ViewHelper::languageItems(const QVariantList& languages, const QString& currentID) {
    if (!languages.isEmpty()) return languages;
    return {QVariantMap{{"id", currentID}, {"name", tr("Loading…")}}};
}

double ViewHelper::trimLimit(double duration) { return std::max(duration, 0.2); }

void ViewHelper::moveTrimStart(QObject* model, double value) {
    // With the end at 5, a value of 7 becomes 4.9. The start and end sliders use different merge
    // keys, so their drags aren't taken for one another.
    editTrim(model, [value](Project& p, double) { p.trimStart = std::min(value, p.trimEnd - 0.1); }, "trimStart");
}

void ViewHelper::moveTrimEnd(QObject* model, double value) {
    editTrim(model, [value](Project& p, double) { p.trimEnd = std::max(value, p.trimStart + 0.1); }, "trimEnd");
}

void ViewHelper::startHere(QObject* model) {
    // Playback time counts from the trim's start, so the old start is added to get source seconds:
    // start 2 and time 3 give 5.
    editTrim(model, [](Project& p, double time) { p.trimStart = time + p.trimStart; });
}

void ViewHelper::endHere(QObject* model) {
    editTrim(model, [](Project& p, double time) { p.trimEnd = time + p.trimStart; });
}

void ViewHelper::wholeVideo(QObject* model) {
    editTrim(model, [](Project& p, double) {
        p.trimStart = 0;
        p.trimEnd = p.duration;
    });
}

QVariantMap ViewHelper::readScriptFile(const QUrl& url) {
    // The result holds either "text" or "error", so the caller tells success from failure by which
    // key is present.
    auto failed = [](const QString& message) { return QVariantMap{{"error", message}}; };
    if (!url.isLocalFile()) return failed(tr("This file can't be read."));
    try {
        const std::string text = ScriptAligner::readScript(QFile::encodeName(url.toLocalFile()).toStdString(), scriptFileLimit);
        return {{"text", QString::fromStdString(text)}};
    } catch (const ScriptAligner::ScriptFileError& e) {
        switch (e.reason()) {
        case ScriptAligner::ScriptFileError::Reason::tooLong:
            return failed(tr("This file is too large for a script. Choose a text file under 1 MB."));
        case ScriptAligner::ScriptFileError::Reason::notText:
            return failed(tr("This file isn't plain text. Choose a text file saved as UTF-8."));
        // Leaves the switch to build a message from the exception's own text; the other reasons
        // return fixed ones.
        case ScriptAligner::ScriptFileError::Reason::unreadable:
            break;
        }
        const std::string what = e.what();
        // Only what follows the last ": " is shown, so "notes.txt: Permission denied" becomes
        // "Permission denied". Text without that separator is shown whole.
        const auto colon = what.rfind(": ");
        return failed(tr("This file can't be read: %1.")
                          .arg(QString::fromStdString(colon == std::string::npos ? what : what.substr(colon + 2))));
    }
}

int ViewHelper::scriptWordCount(const QString& script) {
    return static_cast<int>(ScriptAligner::words(script.toStdString()).size());
}

bool ViewHelper::keepsKey(QQuickItem* item, int key) {
    if (!item) return false;
    // Classes are tested by name, which avoids Qt's private headers and also matches derived
    // types, such as the text field of Qt Quick Controls. This comes before the key tests because
    // text input keeps every key.
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) return true;
    if (key == Qt::Key_Space) return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox");
    if (key == Qt::Key_Left || key == Qt::Key_Right)
        return item->inherits("QQuickSlider") || item->inherits("QQuickSpinBox") || item->inherits("QQuickComboBox") ||
               item->inherits("QQuickMenuItem");
    return false;
}

}  // namespace orvana
