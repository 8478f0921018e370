// The inspector views' helper: the small computations the preview pane and
// the captions, style and format tabs need that are rules of the system
// rather than layout (time labels, the nearest caption position, the
// placement of captions by a drag, the trim clamping, the vocabularies of
// styles, fonts and positions). The views stay bindings and forwarding; the
// rules live here and in the core, where tests reach them without QML.
//
// Threading: a QML singleton on the engine's (main) thread; the functions
// that edit take the EditorModel the view shows and edit through it.
#pragma once

#include <QFont>
#include <QObject>
#include <QSizeF>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE(<QQuickItem>)
class QQuickItem;

namespace orvana {

class EditorModel;

class ViewHelper : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Inspector)
    QML_SINGLETON

    // [{kind, title, icon}] of the eight looks, in order; `kind` is the raw name.
    Q_PROPERTY(QVariantList styleKinds READ styleKinds CONSTANT)
    // [{id, title}] of the caption fonts, in order.
    Q_PROPERTY(QVariantList fonts READ fonts CONSTANT)
    // [{value, label}] of the caption positions, in order ("top", "Top").
    Q_PROPERTY(QVariantList positions READ positions CONSTANT)
    // [{value, label}] of the output shapes and of the fill modes, in order.
    Q_PROPERTY(QVariantList aspects READ aspects CONSTANT)
    Q_PROPERTY(QVariantList fills READ fills CONSTANT)
    // The play head's step with the arrow keys while paused: one frame at 30 fps.
    Q_PROPERTY(double frameStep READ frameStep CONSTANT)
    // How far the pointer moves on the preview before a press becomes a drag.
    Q_PROPERTY(double dragThreshold READ dragThreshold CONSTANT)

public:
    explicit ViewHelper(QObject* parent = nullptr);

    [[nodiscard]] static QVariantList styleKinds();
    [[nodiscard]] static QVariantList fonts();
    [[nodiscard]] static QVariantList positions();
    [[nodiscard]] static QVariantList aspects();
    [[nodiscard]] static QVariantList fills();
    [[nodiscard]] static double frameStep() { return 1.0 / 30; }
    [[nodiscard]] static double dragThreshold() { return 6; }

    // "m:ss", or "m:ss.t" with tenths.
    Q_INVOKABLE static QString timeLabel(double seconds, bool tenths = false);
    // AppSettings::unsayableNote, for a project's own word list.
    Q_INVOKABLE static QString unsayableNote(const QString& list, const QString& language);
    // The trimmed length, never negative.
    Q_INVOKABLE static double trimmedLength(double trimStart, double trimEnd);
    // The end of the preview's position slider: the trimmed length, at least 0.1.
    Q_INVOKABLE static double sliderEnd(double trimStart, double trimEnd);
    // The picture's shape: canvas width ÷ max(canvas height, 1).
    Q_INVOKABLE static double aspectRatio(QSizeF canvas);
    // Whether a pointer that moved (dx, dy) since the press is dragging.
    Q_INVOKABLE static bool isDrag(double dx, double dy);
    // The caption height for a pointer at `y` over a picture `height` high:
    // y ÷ height clamped to 0.05…0.95; NaN when the picture has no height.
    Q_INVOKABLE static double captionY(double y, double height);
    // Moves the captions to the pointer, in a drag that began with them at
    // `from` (EditorModel::dragCaptions): one write of the style's y, or
    // nothing when the picture has no height.
    Q_INVOKABLE static void placeCaptions(QObject* model, double y, double height, double from);

    // The raw name of the position nearest `y` ("top", "middle", "bottom").
    Q_INVOKABLE static QString positionFor(double y);
    // The y of a position's raw name; NaN for an unknown name.
    Q_INVOKABLE static double positionY(const QString& raw);
    // Whether the style's third colour is the box colour (else the outline).
    Q_INVOKABLE static bool usesBoxColour(const QString& kind);
    // The index of the entry whose `key` is `value` in a list of maps; -1 when none.
    Q_INVOKABLE static int indexOf(const QVariantList& list, const QString& key, const QString& value);
    // The font menu for a style's font: the built-in fonts, the style's own
    // family when it is none of them, and "More fonts…" (id "more").
    Q_INVOKABLE static QVariantList fontChoices(const QString& current);
    // Every font family installed for the user, sorted; read once.
    Q_INVOKABLE static QStringList installedFamilies();
    // The families whose names hold `filter` (any case), from installedFamilies().
    Q_INVOKABLE static QStringList familiesMatching(const QString& filter);
    // The styles installed for a family, as FontCatalog::styles gives them.
    Q_INVOKABLE static QStringList familyStyles(const QString& family);
    // The face a family's name (with a style's, "Lato Heavy") is shown in
    // in the font list, 16 pixels: that family and style when it has the
    // letters of the name, else the interface font. Drawn without falling
    // back to other fonts, which Qt would otherwise look up for every
    // family shown, at a cost that grows with the number installed.
    Q_INVOKABLE static QFont nameFont(const QString& family, const QString& style = {});
    // A style's font name for one style of a family: "Family:style=Bold".
    Q_INVOKABLE static QString fontName(const QString& family, const QString& style);
    // Under the font menu when the style's family is not installed here:
    // "“Brand Sans” is not installed on this computer; captions are drawn
    // with Inter Black."; else empty.
    Q_INVOKABLE static QString missingFontNote(const QString& font);
    // The language menu's items: "Loading…" under the current id while the
    // list is empty, then the languages as they are.
    Q_INVOKABLE static QVariantList languageItems(const QVariantList& languages, const QString& currentID);

    // The largest value of the trim sliders: the video's length, at least 0.2.
    Q_INVOKABLE static double trimLimit(double duration);
    // The trim edits of the format tab; each is one write of the project,
    // bounded 0.1 s from the other end, then clamped into the video.
    Q_INVOKABLE static void moveTrimStart(QObject* model, double value);
    Q_INVOKABLE static void moveTrimEnd(QObject* model, double value);
    Q_INVOKABLE static void startHere(QObject* model);
    Q_INVOKABLE static void endHere(QObject* model);
    Q_INVOKABLE static void wholeVideo(QObject* model);

    // The largest script file read: far more than an hour of speech.
    static constexpr qint64 scriptFileLimit = 1 << 20;
    // The text of a script file: {text} or, when it cannot be read, is
    // larger than scriptFileLimit or is not UTF-8 text, {error} with a
    // message for the user. A byte-order mark is skipped.
    Q_INVOKABLE static QVariantMap readScriptFile(const QUrl& file);
    // How many words of `script` the captions would show (ScriptAligner::words).
    Q_INVOKABLE static int scriptWordCount(const QString& script);

    // Whether `item` (the window's focus item) uses the key itself, so the
    // pane's play/pause and frame-step keys leave it alone: text fields take
    // every key, buttons Space, sliders, spin boxes and menus the arrows.
    Q_INVOKABLE static bool keepsKey(QQuickItem* item, int key);
};

}  // namespace orvana
