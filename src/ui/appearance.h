// The window's light or dark look. The user's "Appearance" choice
// (AppSettings::appearance) decides; "System" follows the desktop's
// colour-scheme preference, which the freedesktop settings portal
// (org.freedesktop.appearance color-scheme) gives over the session bus and
// tells again whenever it changes. Without a portal (no session bus, as
// under Xvfb, or nobody owning the portal's name) the look is light, found
// out at once and without a word on the terminal.
//
// A look is a whole palette over the Fusion style, with the accent as its
// highlight and a lighter accent as its link colour for accent-coloured
// text, so every view that reads palette colours follows a change at once.
// Both palettes keep text at 4.5:1 or more against the grounds it sits on.
//
// Main thread only.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPalette>

#include <memory>

class QDBusVariant;
class QGuiApplication;

namespace orvana {

// The palette of a look, light or dark.
[[nodiscard]] QPalette lookPalette(bool dark);

// What the desktop prefers, read from the settings portal on `bus`.
// Reading at start waits at most a quarter of a second for a running
// portal; a portal that is only activatable is asked without waiting, and
// its answer arrives as a change.
class DesktopColourScheme : public QObject {
    Q_OBJECT

public:
    // The portal's values: 0 no preference, 1 prefers dark, 2 prefers light.
    enum class Preference { None = 0, Dark = 1, Light = 2 };

    explicit DesktopColourScheme(QDBusConnection bus, QObject* parent = nullptr);

    [[nodiscard]] Preference preference() const { return preference_; }

signals:
    void preferenceChanged();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void take(const QVariant& answer);

    QDBusConnection bus_;
    Preference preference_ = Preference::None;
};

// Applies the chosen look to the application's palette and keeps it
// applied as the choice or the desktop's preference changes.
class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    // `bus` is where the portal is asked; the session bus by default.
    explicit Appearance(QGuiApplication& app, QDBusConnection bus = QDBusConnection::sessionBus(),
                        QObject* parent = nullptr);
    ~Appearance() override;

    [[nodiscard]] bool dark() const { return dark_; }
    [[nodiscard]] DesktopColourScheme& desktop() const { return *desktop_; }

signals:
    void darkChanged();

private:
    void update();

    QGuiApplication& app_;
    // The platform's own palette at start: its lightness decides "System"
    // when the desktop states no preference.
    bool platformDark_ = false;
    std::unique_ptr<DesktopColourScheme> desktop_;
    bool dark_ = false;
    bool applied_ = false;
};

}  // namespace orvana
