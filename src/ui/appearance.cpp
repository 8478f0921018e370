/*
 * Decides whether the application looks dark or light and gives it the matching palette.
 * DesktopColourScheme asks the desktop portal over D-Bus once and then listens for changes; both
 * paths end in take, which signals only a real change. Appearance weighs the user's setting, then
 * the desktop's preference, then the palette the platform started with. Its update runs at
 * construction and again whenever the setting or the preference changes.
 */
#include "ui/appearance.h"

#include "editor/app_settings.h"
#include "ui/shell.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

namespace orvana {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");
// Long enough for a running portal on a loaded desktop, short enough that
// a hung one does not hold the window back noticeably.
constexpr int readTimeoutMs = 250;

// The portal's answer, unwrapped: ReadOne gives the value in a variant,
// the older Read gives it in a variant inside one.
QVariant unwrapped(QVariant v) {
    // Each round removes one wrapper and a plain value ends the loop. An answer from Read, a
    // number in two variants, takes two rounds, and the third finds the number. The limit keeps
    // odd nesting from going on further.
    for (int depth = 0; depth < 3; ++depth) {
        if (v.metaType() == QMetaType::fromType<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        else if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            // A value Qt has not yet decoded arrives as a QDBusArgument and has to be streamed out
            // as a variant first.
            QDBusVariant inner;
            v.value<QDBusArgument>() >> inner;
            v = inner.variant();
        } else
            break;
    }
    return v;
}

// Writes the disabled group too, so colours meant for disabled items must be set after this.
void setAll(QPalette& p, QPalette::ColorRole role, const QColor& c) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, role, c);
}

void setDisabled(QPalette& p, const QColor& text) {
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, text);
}

}  // namespace

// Builds the palette from scratch for either look. In both branches the general colours come first
// and the disabled ones after, since setAll would overwrite them.
QPalette lookPalette(bool dark) {
    QPalette p;
    if (!dark) {
        // Fusion's own light colours, with darker text and a placeholder
        // grey that still reads at 4.5:1 on white.
        setAll(p, QPalette::Window, QColor(0xef, 0xef, 0xef));
        setAll(p, QPalette::WindowText, QColor(0x1b, 0x1b, 0x1f));
        setAll(p, QPalette::Base, Qt::white);
        setAll(p, QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf7));
        setAll(p, QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
        setAll(p, QPalette::ToolTipText, Qt::black);
        setAll(p, QPalette::PlaceholderText, QColor(0x6b, 0x6b, 0x73));
        setAll(p, QPalette::Text, QColor(0x1b, 0x1b, 0x1f));
        setAll(p, QPalette::Button, QColor(0xef, 0xef, 0xef));
        setAll(p, QPalette::ButtonText, QColor(0x1b, 0x1b, 0x1f));
        setAll(p, QPalette::BrightText, Qt::white);
        setAll(p, QPalette::Light, Qt::white);
        setAll(p, QPalette::Midlight, QColor(0xca, 0xca, 0xca));
        setAll(p, QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
        setAll(p, QPalette::Dark, QColor(0x9f, 0x9f, 0x9f));
        setAll(p, QPalette::Shadow, QColor(0x76, 0x76, 0x76));
        setAll(p, QPalette::Link, QColor(0x4a, 0x3c, 0xc4));
        setAll(p, QPalette::LinkVisited, QColor(0x6a, 0x2c, 0xa8));
        setDisabled(p, QColor(0x9a, 0x9a, 0xa0));
        // The same colour as Window, so a disabled field blends into its surroundings; the dark
        // branch does likewise.
        p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xef, 0xef, 0xef));
    } else {
        setAll(p, QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
        setAll(p, QPalette::WindowText, QColor(0xec, 0xec, 0xf0));
        setAll(p, QPalette::Base, QColor(0x1f, 0x1f, 0x22));
        setAll(p, QPalette::AlternateBase, QColor(0x28, 0x28, 0x2b));
        setAll(p, QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3e));
        setAll(p, QPalette::ToolTipText, QColor(0xec, 0xec, 0xf0));
        setAll(p, QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa8));
        setAll(p, QPalette::Text, QColor(0xec, 0xec, 0xf0));
        setAll(p, QPalette::Button, QColor(0x3a, 0x3a, 0x3f));
        setAll(p, QPalette::ButtonText, QColor(0xec, 0xec, 0xf0));
        setAll(p, QPalette::BrightText, Qt::white);
        setAll(p, QPalette::Light, QColor(0x4a, 0x4a, 0x50));
        setAll(p, QPalette::Midlight, QColor(0x40, 0x40, 0x45));
        setAll(p, QPalette::Mid, QColor(0x5a, 0x5a, 0x60));
        setAll(p, QPalette::Dark, QColor(0x1a, 0x1a, 0x1d));
        setAll(p, QPalette::Shadow, QColor(0x0c, 0x0c, 0x0d));
        setAll(p, QPalette::Link, QColor(0xa9, 0x9b, 0xff));
        setAll(p, QPalette::LinkVisited, QColor(0xc8, 0xa8, 0xff));
        setDisabled(p, QColor(0x80, 0x80, 0x88));
        p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x2b, 0x2b, 0x2e));
    }
    // White on the accent reads at 6:1.
    setAll(p, QPalette::Highlight, accentColor);
    setAll(p, QPalette::HighlightedText, Qt::white);
    return p;
}

DesktopColourScheme::DesktopColourScheme(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;  // no session bus: no preference, and nothing to say about it
    // Subscribed before the first read, so a change made while the answer is on its way is not
    // missed.
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("ReadOne"));
    read << appearanceGroup << schemeKey;
    // Only a portal already on the bus is asked with a blocking call; waiting for one to be
    // started could take much longer than the time limit here.
    const bool running = bus_.interface() && bus_.interface()->isServiceRegistered(portalService).value();
    if (running) {
        // Blocks the constructor, so the preference is known when it returns and the first palette
        // can already be right. Read is tried only if ReadOne is unknown, so a portal that hangs
        // costs one limit of 250 ms, not two.
        QDBusMessage answer = bus_.call(read, QDBus::Block, readTimeoutMs);
        if (answer.type() == QDBusMessage::ErrorMessage &&
            answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            // A portal older than ReadOne.
            read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
            read << appearanceGroup << schemeKey;
            answer = bus_.call(read, QDBus::Block, readTimeoutMs);
        }
        // An error or an empty answer leaves preference_ as it was.
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
            take(answer.arguments().constFirst());
        return;
    }
    // Not running: asked without waiting, in case the bus can start it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read, readTimeoutMs * 8), this);
    // With this object as parent of the watcher and context of the connection, an answer arriving
    // after its destruction calls nothing. The limit here is 250 × 8 = 2000 ms, which holds nobody
    // up.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The watcher is still sending its signal, so it must not be deleted directly.
        w->deleteLater();
        const QDBusMessage answer = w->reply();
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
            take(answer.arguments().constFirst());
    });
}

// The signal reports changes of other settings too, hence the filter. The value is put back into a
// QVariant because take expects the wrapped form that a read gives.
void DesktopColourScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == appearanceGroup && key == schemeKey) take(QVariant::fromValue(value));
}

void DesktopColourScheme::take(const QVariant& answer) {
    bool ok = false;
    const uint v = unwrapped(answer).toUInt(&ok);
    // An answer that is no number, or one above 2, counts as no preference, so the cast only sees
    // 0 to 2.
    const Preference p = ok && v <= 2 ? static_cast<Preference>(v) : Preference::None;
    if (p == preference_) return;
    preference_ = p;
    emit preferenceChanged();
}

// platformDark_ has to be read before update first runs, because from then on the application's
// palette is the one set here. The desktop's first answer may arrive while desktop_ is being made,
// before its signal is connected; the call to update at the end picks it up.
Appearance::Appearance(QGuiApplication& app, QDBusConnection bus, QObject* parent)
    : QObject(parent),
      app_(app),
      platformDark_(QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5),
      desktop_(std::make_unique<DesktopColourScheme>(std::move(bus))) {
    connect(desktop_.get(), &DesktopColourScheme::preferenceChanged, this, &Appearance::update);
    connect(&AppSettings::changes(), &AppSettings::appearanceChanged, this, &Appearance::update);
    update();
}

Appearance::~Appearance() = default;

void Appearance::update() {
    bool dark = false;
    switch (AppSettings().appearance()) {
    case AppSettings::Light: dark = false; break;
    case AppSettings::Dark: dark = true; break;
    // Any setting other than Light or Dark follows the desktop, and without a preference there,
    // the platform's starting palette.
    default:
        switch (desktop_->preference()) {
        case DesktopColourScheme::Preference::Dark: dark = true; break;
        case DesktopColourScheme::Preference::Light: dark = false; break;
        case DesktopColourScheme::Preference::None: dark = platformDark_; break;
        }
    }
    // applied_ lets the first call through even when dark equals the initial dark_; otherwise the
    // palette would not be set at the start.
    if (applied_ && dark == dark_) return;
    applied_ = true;
    // Compared before dark_ is overwritten. The signal goes out last, so whoever hears it finds
    // the new value and the new palette in place.
    const bool changed = dark != dark_;
    dark_ = dark;
    app_.setPalette(lookPalette(dark));
    if (changed) emit darkChanged();
}

}  // namespace orvana
