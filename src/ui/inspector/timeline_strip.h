// The timeline strip under the preview: the sound's waveform, one block per
// caption line with its text (and, zoomed in, the boundaries between its
// words), the cuts shaded, the trim's outside dimmed with a handle at each
// end, and the shot changes as ticks, on the source's time axis. The play
// head is the view's (QML) to draw at playheadX, so that following playback
// moves one line and redraws nothing here until the view scrolls.
//
// Editing: a block's edges move its line's start and end, a word boundary
// the time between two words, its middle the whole line; the trim handles
// move the trim; a click on a cut keeps it, a click elsewhere seeks. Every
// drag goes through the editor's parts (captions, format) and is one undo
// step; drags snap to what the timeline part offers unless Alt is held.
// Ctrl+wheel or a pinch zooms around the pointer from the whole video to a
// frame per pixel, the wheel scrolls. With the focus, Alt+Left/Right move
// the selected line's start by a frame, Alt+Shift+Left/Right its end and
// Ctrl+Alt+Left/Right the whole line.
//
// Only the visible stretch is drawn: the lines found by bisection, the
// waveform from the peaks' level nearest one column.
//
// Threading: the main thread, like every item.
#pragma once

#include "model/cuts.h"
#include "model/uuid.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace orvana {

class EditorModel;

class TimelineStrip : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // The EditorModel shown.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The view: the source second at the left edge and the seconds one
    // pixel column spans (held between one frame and the whole video).
    Q_PROPERTY(double viewStart READ viewStart WRITE setViewStart NOTIFY viewChanged)
    Q_PROPERTY(double secondsPerPixel READ secondsPerPixel WRITE setSecondsPerPixel NOTIFY viewChanged)
    // Where the play head is drawn, in the item's x; negative when out of view.
    Q_PROPERTY(double playheadX READ playheadX NOTIFY playheadChanged)
    // The play head in output seconds (a screen reader's value; setting it seeks).
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY playheadChanged)
    Q_PROPERTY(double minimumValue READ minimumValue CONSTANT)
    Q_PROPERTY(double maximumValue READ maximumValue NOTIFY viewChanged)
    // "0:12.4, line 5 of 18: …": what a screen reader says after the name.
    Q_PROPERTY(QString valueText READ valueText NOTIFY valueTextChanged)
    // The line the keys move: the line at the play head, or the one
    // clicked or dragged last; empty when none.
    Q_PROPERTY(QString selectedLineID READ selectedLineID NOTIFY selectionChanged)
    // Colours from the window's palette.
    Q_PROPERTY(QColor accent MEMBER accent_ NOTIFY coloursChanged)
    Q_PROPERTY(QColor textColour MEMBER text_ NOTIFY coloursChanged)
    Q_PROPERTY(QColor baseColour MEMBER base_ NOTIFY coloursChanged)
    // Where the caption blocks begin, from the top (the waveform above them).
    Q_PROPERTY(double blocksTop READ blocksTop NOTIFY viewChanged)

public:
    explicit TimelineStrip(QQuickItem* parent = nullptr);
    ~TimelineStrip() override;

    [[nodiscard]] QObject* model() const;
    void setModel(QObject* m);
    [[nodiscard]] double viewStart() const { return viewStart_; }
    void setViewStart(double t);
    [[nodiscard]] double secondsPerPixel() const { return spp_; }
    void setSecondsPerPixel(double s);
    [[nodiscard]] double playheadX() const;
    [[nodiscard]] double value() const;
    void setValue(double seconds);
    [[nodiscard]] static double minimumValue() { return 0; }
    [[nodiscard]] double maximumValue() const;
    [[nodiscard]] QString valueText() const;
    [[nodiscard]] QString selectedLineID() const;
    [[nodiscard]] double blocksTop() const;

    // Zooms by `factor` (above 1: in) keeping the moment under x where it is.
    Q_INVOKABLE void zoomAround(double factor, double x);
    // The whole video in view.
    Q_INVOKABLE void showAll();
    // x of a source second, and the source second at x.
    Q_INVOKABLE double xAt(double seconds) const;
    Q_INVOKABLE double timeAt(double x) const;

    void paint(QPainter* painter) override;

signals:
    void modelChanged();
    void viewChanged();
    void playheadChanged();
    void valueTextChanged();
    void selectionChanged();
    void coloursChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;
    void hoverMoveEvent(QHoverEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    // What a press took hold of.
    enum class Grip { none, seek, lineStart, lineEnd, wordStart, line, trimStart, trimEnd, cut };
    struct Hold {
        Grip grip = Grip::none;
        std::optional<Uuid> line, word;
        int cut = -1;
        QPointF pressedAt;
        double pressedTime = 0;  // source seconds under the press
        double lineStart = 0, lineEnd = 0;  // the line's when pressed
        bool dragging = false;
    };

    [[nodiscard]] EditorModel* editor() const;
    void projectAssigned();
    void followPlayhead();
    void clampView();
    [[nodiscard]] double duration() const;
    [[nodiscard]] double frameSeconds() const;
    [[nodiscard]] double playheadSource() const;
    [[nodiscard]] Hold hit(QPointF at) const;
    void dragTo(QPointF at, bool snap);
    void endDrag();
    [[nodiscard]] double snap(double t, bool snap) const;
    void seekTo(double source);
    void select(const std::optional<Uuid>& line);
    [[nodiscard]] std::optional<std::size_t> selectedIndex() const;
    void updateSelectionFromPlayhead();
    // Tells of valueText when it reads differently (ten times a second at
    // most while playing, not every frame a screen reader would hear).
    void valueTextMayHaveChanged();

    QPointer<EditorModel> editor_;
    QList<QMetaObject::Connection> connections_;
    Cuts::Timeline timeline_;  // the project's, made again on each assignment
    double viewStart_ = 0;
    double spp_ = 0.05;
    bool wholeView_ = true;  // the view shows the whole video and keeps doing so on a resize
    Hold hold_;
    std::vector<double> snapTargets_;  // where the drag under way snaps
    std::optional<Uuid> selected_;
    QString valueText_;  // as last told
    QColor accent_{0x2f, 0x6f, 0xde}, text_{Qt::black}, base_{Qt::white};
};

}  // namespace orvana
