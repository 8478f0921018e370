// The look of the captions, the Style tab's part of the editor: the style
// (kind, font, size, colours, position, capitals, lines clear of the apps'
// buttons), and how the preview shows the apps' covered areas. It reads the
// project from the editor and changes it through the editor's one
// assignment path; it tells only of its own fields, so a colour changed
// redraws the preview and the Style tab, nothing else.
//
// Threading: the main thread, like the editor.
#pragma once

#include "model/caption.h"
#include "model/geometry.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvana {

class CaptionPainter;
class EditorModel;
struct Project;

class LookPart : public QObject {
    Q_OBJECT

    // Each setter assigns the project with that one field changed (nothing
    // when equal), one undo step.
    Q_PROPERTY(QString styleKind READ styleKind NOTIFY styleChanged)  // raw name, "karaoke"
    Q_PROPERTY(QString font READ font WRITE setFont NOTIFY styleChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY styleChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY styleChanged)
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor NOTIFY styleChanged)
    Q_PROPERTY(QColor boxColor READ boxColor WRITE setBoxColor NOTIFY styleChanged)
    Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor NOTIFY styleChanged)
    Q_PROPERTY(double styleY READ styleY WRITE setStyleY NOTIFY styleChanged)
    Q_PROPERTY(bool uppercase READ uppercase WRITE setUppercase NOTIFY styleChanged)
    // Rows beside the apps' right-hand buttons wrap short of them (vertical output).
    Q_PROPERTY(bool clearOfButtons READ clearOfButtons WRITE setClearOfButtons NOTIFY styleChanged)
    // "Colour by speaker": each speaker's lines in that speaker's colour.
    Q_PROPERTY(bool colourBySpeaker READ colourBySpeaker WRITE setColourBySpeaker NOTIFY styleChanged)
    // The parts of the preview's canvas the short-video apps cover with
    // their own buttons and text (model/placement.h), as {bottom, right,
    // rightTop} fractions; undefined for a canvas that is not vertical.
    Q_PROPERTY(QVariant appButtonsArea READ appButtonsAreaValue NOTIFY appButtonsAreaChanged)
    // "Show app buttons area": the preview shows the covered parts. A way
    // of looking at this editor's preview only: not part of the project,
    // never drawn into exports.
    Q_PROPERTY(bool showAppButtons READ showAppButtons WRITE setShowAppButtons NOTIFY showAppButtonsChanged)

public:
    explicit LookPart(EditorModel& editor);
    ~LookPart() override;

    [[nodiscard]] QString styleKind() const;
    [[nodiscard]] QString font() const;
    void setFont(const QString& v);
    [[nodiscard]] double size() const;
    void setSize(double v);
    [[nodiscard]] QColor textColor() const;
    void setTextColor(const QColor& c);
    [[nodiscard]] QColor highlightColor() const;
    void setHighlightColor(const QColor& c);
    [[nodiscard]] QColor boxColor() const;
    void setBoxColor(const QColor& c);
    [[nodiscard]] QColor outlineColor() const;
    void setOutlineColor(const QColor& c);
    [[nodiscard]] double styleY() const;
    void setStyleY(double v);
    [[nodiscard]] bool uppercase() const;
    void setUppercase(bool v);
    [[nodiscard]] bool clearOfButtons() const;
    void setClearOfButtons(bool v);
    [[nodiscard]] bool colourBySpeaker() const;
    void setColourBySpeaker(bool v);
    [[nodiscard]] QVariant appButtonsAreaValue() const;
    [[nodiscard]] bool showAppButtons() const { return showAppButtons_; }
    void setShowAppButtons(bool on);

    // Replaces the style with the kind's preset, keeping what presets keep.
    Q_INVOKABLE void applyPreset(const QString& kind);  // raw StyleKind name
    void applyPreset(StyleKind kind);
    // The position choice (raw CaptionPosition name). On a vertical canvas
    // "bottom" puts the tallest caption just above the apps' bottom band
    // (CaptionPlacement::bottomY).
    Q_INVOKABLE void setPosition(const QString& raw);
    // A drag on the preview: the captions were at `from` when it began and
    // the pointer asks for `wanted` (both as styleY). On a vertical canvas
    // they stop at the apps' bottom band unless dragged well past it
    // (CaptionPlacement::dragged). Successive calls merge into one step.
    Q_INVOKABLE void dragCaptions(double from, double wanted);
    // How tall the tallest caption block of the project is on the preview's
    // canvas, as a fraction of its height (two rows when there are no
    // captions yet).
    [[nodiscard]] double tallestCaption() const;

signals:
    void styleChanged();
    void appButtonsAreaChanged();
    void showAppButtonsChanged();

private:
    void projectAssigned(const Project& before);
    void setStyleField(const std::function<void(CaptionStyle&)>& edit, const std::string& name,
                       const std::string& mergeKey = {});

    EditorModel& editor_;
    bool showAppButtons_ = false;
    // Lays captions out to measure them for placing (tallestCaption), which
    // is kept until the captions or the canvas change.
    mutable std::unique_ptr<CaptionPainter> measure_;
    mutable std::optional<std::pair<Size, double>> tallest_;
};

}  // namespace orvana
