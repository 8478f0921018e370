// The window's light and dark looks: the Appearance choice switches the
// palette of the whole window, "System" follows the desktop's preference
// as the settings portal tells it (a portal of the test's own on a private
// bus), and in both looks every text the window shows reads at 4.5:1 or
// more against the ground it is drawn on, measured in the window's picture.
#include "editor/app_settings.h"
#include "fixtures/videos.h"
#include "support/process.h"
#include "ui/appearance.h"
#include "window.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <cmath>
#include <csignal>
#include <optional>

using namespace orvana;
using orvana::testing::Window;

namespace {

// A settings portal answering for the colour scheme only; an old one
// knows Read but not ReadOne, and answers with a variant in a variant.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The tests pass 1 where dark is expected of `scheme`; it is kept as an unsigned integer
    // because its type decides the type that goes out on the bus.
    FakePortal(uint scheme, bool old) : scheme_(scheme), old_(old) {}

public slots:
    // `sendErrorReply` marks the call as answered, so whatever the slot returns afterwards is
    // dropped. That is why an unknown key can fall through to the last return and the caller still
    // gets only the error.
    QDBusVariant ReadOne(const QString& group, const QString& key) {
        if (old_) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            return {};
        }
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("No such key"));
        return QDBusVariant(scheme_);
    }
    QDBusVariant Read(const QString&, const QString&) {
        // `fromValue` keeps the inner `QDBusVariant` as a value of its own, so a caller has to
        // unwrap twice to reach the number.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)));
    }

private:
    uint scheme_;
    bool old_;
};

// A session bus of the test's own, from dbus-daemon.
class PrivateBus {
public:
    // `--print-address=2` sends the daemon's address to standard error, which is searched for it
    // here, and `--nofork` keeps the daemon the very process that was started, so the destructor's
    // signal reaches it. If it does not start or print in time, `address_` stays empty and `up()`
    // is false.
    PrivateBus() : folder_(), daemon_({"dbus-daemon", "--session", "--nofork", "--print-address=2"}, folder_.path() + "/err") {
        if (!daemon_.started() || !daemon_.waitFor("unix:", 10)) return;
        const QString err = QString::fromStdString(daemon_.err());
        for (const QString& line : err.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("unix:"))) address_ = line.trimmed();
    }
    // Qt keeps connections by name for the whole process, and connecting again under a known name
    // hands back the old connection. Each name is therefore released here, or the next data row's
    // "desktop" and "app" would still point at this bus after its end.
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        if (daemon_.started()) {
            daemon_.signal(SIGTERM);
            daemon_.wait();
        }
    }
    [[nodiscard]] bool up() const { return !address_.isEmpty(); }
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    // Declared before `daemon_`, whose initialiser uses this folder's path; members are built in
    // this order and destroyed in reverse, so the folder outlives the daemon.
    orvana::testing::TempDir folder_;
    orvana::testing::Background daemon_;
    QString address_;
    QStringList names_;
};

// --- contrast as WCAG 2 defines it ---------------------------------------------------

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// The order of the arguments does not matter. White against black gives 1.05 / 0.05 = 21, and a
// colour against itself gives 1.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `fg` at `alpha` drawn over `bg`.
QColor over(const QColor& fg, double alpha, const QColor& bg) {
    // Black at 0.6 over white gives 0 * 0.6 + 1 * 0.4 = 0.4 in each channel. The alpha of `fg`
    // itself is not looked at, so the caller has to multiply it into `alpha`.
    auto mix = [alpha](double f, double b) { return f * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(mix(fg.redF(), bg.redF()), mix(fg.greenF(), bg.greenF()), mix(fg.blueF(), bg.blueF()));
}

// One measured text: `text` is the colour after blending over `ground`, not the one the item
// declares, and `ratio` is the contrast of the two.
struct Reading {
    QString what;
    QColor text, ground;
    double ratio;
};

// The most common colour of `area` in the picture, and its share of it.
std::pair<QColor, double> groundOf(const QImage& picture, const QRect& area) {
    // `area` must lie inside the picture, which the caller ensures by intersecting. An empty area
    // yields black with a share of 0, which the caller's minimum share turns away.
    QHash<QRgb, int> counts;
    int total = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // The mask drops the alpha byte, so pixels are told apart by red, green and blue
            // alone.
            ++counts[picture.pixel(x, y) & 0xffffff];
            ++total;
        }
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), best = it.key();
    return {QColor(best), total > 0 ? double(most) / total : 0};
}

// Every text item drawn under `item`: its colour (with the opacity of its
// chain) over the ground it sits on in the picture. Disabled controls are
// left out, as WCAG leaves them out.
void readTexts(QQuickItem* item, const QImage& picture, QRectF clip, double opacity, QList<Reading>& out) {
    // Both properties take the parents into account, so a hidden or disabled item ends the walk
    // for everything below it too.
    if (!item->isVisible() || !item->isEnabled()) return;
    // Opacities multiply down the tree: 0.5 inside 0.5 draws at 0.25. Children can only lower the
    // product, so a branch that is nearly invisible can be left whole.
    opacity *= item->opacity();
    if (opacity < 0.05) return;
    const QRectF inScene = item->mapRectToScene(item->boundingRect());
    // `clip` is a copy, so narrowing it holds for this item and its descendants but not for its
    // siblings.
    if (item->clip()) clip = clip.intersected(inScene);
    // Matching by class name also covers types derived from these, such as the labels and text
    // fields of Qt Quick Controls.
    const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
    const QString text = isText ? item->property("text").toString() : QString();
    if (!text.trimmed().isEmpty()) {
        // Scene coordinates serve directly as picture pixels, which holds at a device pixel ratio
        // of 1. Only the part left by the clips and the window's edge is measured, so text
        // scrolled out of view gives an empty area.
        const QRect area = inScene.intersected(clip).toAlignedRect().intersected(picture.rect());
        // Slivers are skipped: 5 by 5 pixels is 25 and too few, 6 by 5 is 30 and measured.
        if (area.width() * area.height() >= 30) {
            const auto [ground, share] = groundOf(picture, area);
            // Text over a picture (the preview) has no one ground to measure against.
            if (share >= 0.25) {
                const QColor declared = item->property("color").value<QColor>();
                // The text's colour is computed rather than sampled, because smoothed glyph edges
                // mix it with the ground. A declared alpha of 0.6 in a chain of opacity 0.5 is
                // blended at 0.3.
                const QColor drawn = over(declared, declared.alphaF() * opacity, ground);
                QString where;
                // The nearest named item, starting with the text itself, tells where the reading
                // comes from.
                for (QQuickItem* i = item; i && where.size() < 160; i = i->parentItem())
                    if (!i->objectName().isEmpty()) {
                        where = i->objectName();
                        break;
                    }
                out.push_back({QStringLiteral("\"%1\" in %2").arg(text.left(40), where), drawn, ground, contrast(drawn, ground)});
            }
        }
    }
    for (QQuickItem* child : item->childItems()) readTexts(child, picture, clip, opacity, out);
}

// The texts of the window, or of the popup open over it (what is behind a
// modal popup's dim is not read).
QList<Reading> readingsOf(const Window& w, QQuickItem* from = nullptr) {
    // One grab serves the whole walk, so the readings all belong to the same frame.
    const QImage picture = w.window->grabWindow();
    QList<Reading> out;
    readTexts(from ? from : w.window->contentItem(), picture, QRectF(picture.rect()), 1.0, out);
    return out;
}

// A popup is not an item itself, so the item that holds its contents is reached as the parent of
// its background. Null comes back without a popup or a background, and `readingsOf` then reads the
// whole window.
QQuickItem* popupItemOf(QObject* popup) {
    auto* background = popup ? popup->property("background").value<QQuickItem*>() : nullptr;
    return background ? background->parentItem() : nullptr;
}

void setAppearance(int choice) {
    AppSettings settings;
    settings.setAppearance(choice);
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { orvana::testing::catchWarnings(); }
    // Qt Test runs this after each test and each data row, failed ones included, so a choice of
    // look left by one does not reach the next.
    void cleanup() {
        setAppearance(AppSettings::FollowSystem);
        orvana::testing::expectNoWarnings();
    }

    void theAppearanceChoiceSetsThePaletteOfTheWholeWindow() {
        Window w;
        w.settle();
        QQuickItem* hint = w.item("emptyList");
        QVERIFY(hint);
        struct Case {
            int choice;
            // Each choice differs in look from the one before, so every step has to change the
            // palette. System comes after Dark for that reason: after Light it would pass even if
            // nothing happened.
            bool dark;
        };
        // No portal answers in the tests, so System is light.
        for (const Case c : {Case{AppSettings::Dark, true}, Case{AppSettings::Light, false},
                             Case{AppSettings::Dark, true}, Case{AppSettings::FollowSystem, false}}) {
            // Through the Settings sheet's own control, as a person picks it.
            QObject* combo = w.find("appearanceSetting");
            QVERIFY(combo);
            // The number is the entry's index, and the next check expects the same number in the
            // settings, so the control's entries must stand in the order of the enum's values.
            QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, c.choice));
            QCOMPARE(AppSettings().appearance(), c.choice);
            const QPalette expected = lookPalette(c.dark);
            QCOMPARE(QGuiApplication::palette().color(QPalette::Window), expected.color(QPalette::Window));
            QTRY_COMPARE(hint->property("color").value<QColor>(), expected.color(QPalette::PlaceholderText));
            const QImage picture = w.window->grabWindow();
            const QColor corner = picture.pixelColor(picture.width() - 5, picture.height() - 5);
            QCOMPARE(corner.lightnessF() < 0.5, c.dark);
        }
    }

    void theDesktopsPreferenceComesFromThePortalAndFollowsItsChanges_data() {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("old");
        QTest::newRow("ReadOne") << true << false;
        QTest::newRow("only Read") << true << true;
        QTest::newRow("no portal") << false << false;
    }
    void theDesktopsPreferenceComesFromThePortalAndFollowsItsChanges() {
        QFETCH(bool, portal);
        QFETCH(bool, old);
        PrivateBus bus;
        if (!bus.up()) QSKIP("dbus-daemon could not start a bus here");
        // The portal and the application get a connection each, so calls and signals really cross
        // the bus.
        QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
        // Answering on a thread of its own, as a portal is another process.
        QThread portalThread;
        FakePortal fake(1, old);
        // Calls to the object are run by the event loop of the thread it lives in, so they are
        // answered even while the test's own thread is blocked waiting for a reply.
        fake.moveToThread(&portalThread);
        portalThread.start();
        // Declared after the thread and the portal object, so it runs before either is destroyed,
        // also when a check returns early. Destroying a `QThread` that is still running would
        // abort the program.
        const auto stop = qScopeGuard([&] {
            portalThread.quit();
            portalThread.wait();
        });
        if (portal) {
            // The object is exported before the service name is taken, so whoever sees the name
            // finds the object there.
            QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &fake,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        }
        const QDBusConnection app = bus.connect(QStringLiteral("app"));
        DesktopColourScheme scheme(app);
        QCOMPARE(scheme.preference(), portal ? DesktopColourScheme::Preference::Dark : DesktopColourScheme::Preference::None);

        // The Appearance on it: dark while the desktop prefers dark.
        {
            // The inner scope ends the `Appearance` before the settings and the palette are put
            // back below, so it cannot react to that.
            Appearance appearance(*qApp, app);
            QCOMPARE(appearance.dark(), portal);
            if (portal) {
                // The spy has to exist before the signal is sent, or the change could go by
                // unrecorded.
                QSignalSpy changed(&appearance, &Appearance::darkChanged);
                QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                                 QStringLiteral("org.freedesktop.portal.Settings"),
                                                                 QStringLiteral("SettingChanged"));
                signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                       << QVariant::fromValue(QDBusVariant(uint(2)));
                QVERIFY(desktop.send(signal));
                QVERIFY(changed.wait(5000));
                QVERIFY(!appearance.dark());
                QCOMPARE(appearance.desktop().preference(), DesktopColourScheme::Preference::Light);
                QCOMPARE(QGuiApplication::palette().color(QPalette::Window), lookPalette(false).color(QPalette::Window));
                // Another program's setting is not the colour scheme: of the
                // two signals, only the second is heard.
                QSignalSpy preferences(&appearance.desktop(), &DesktopColourScheme::preferenceChanged);
                // Messages from one sender arrive in order, so once the second is heard the first
                // has been dealt with. Had the foreign 1 been taken for dark, the preference would
                // have changed twice, from light to dark to none, and the count would be 2.
                for (const auto& [group, value] : {std::pair{"org.gnome.desktop.interface", 1u},
                                                   std::pair{"org.freedesktop.appearance", 0u}}) {
                    // A new message each time, because `<<` appends and would otherwise add to the
                    // arguments already sent.
                    signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                        QStringLiteral("org.freedesktop.portal.Settings"),
                                                        QStringLiteral("SettingChanged"));
                    signal << QString::fromLatin1(group) << QStringLiteral("color-scheme")
                           << QVariant::fromValue(QDBusVariant(value));
                    QVERIFY(desktop.send(signal));
                }
                QVERIFY(preferences.wait(5000));
                QCOMPARE(preferences.count(), 1);
                QCOMPARE(appearance.desktop().preference(), DesktopColourScheme::Preference::None);
                // The choice in Settings wins over the desktop.
                setAppearance(AppSettings::Dark);
                // The desktop has no preference at this point, so dark can only come from the
                // choice; it is checked without waiting, so the change has to take effect at once.
                QVERIFY(appearance.dark());
            }
        }
        setAppearance(AppSettings::FollowSystem);
        // The palette belongs to the whole process and would otherwise stay dark for the tests
        // that follow.
        qApp->setPalette(lookPalette(false));
    }

    // Each screen in each look, pictured in build/screenshots/ and measured;
    // the readings go to build/screenshots/contrast-<look>.txt.
    void everyTextReadsAtFourAndAHalfToOneInBothLooks() {
        Window w;
        w.resize(1180, 760);
        Project plain = ProjectStore::makeProject(orvana::testing::video({.seconds = 1}), w.store.root(), false, "Interview");
        w.store.add(plain);
        Project p = ProjectStore::makeProject(orvana::testing::video({.seconds = 2}), w.store.root(), false, "Holiday clip");
        CaptionLine first, second;
        first.words = {Word{.text = "Hello", .start = 0.1, .end = 0.4, .confidence = {}},
                       Word{.text = "there", .start = 0.4, .end = 0.8, .confidence = 0.2}};
        second.words = {Word{.text = "Welcome", .start = 1.0, .end = 1.4, .confidence = {}},
                        Word{.text = "back", .start = 1.4, .end = 1.8, .confidence = {}}};
        p.lines = {first, second};
        w.store.add(p);
        QTRY_VERIFY(w.find("project-Interview"));

        // Both looks are measured in the same window, so the second is reached by switching while
        // it is open.
        for (const bool dark : {false, true}) {
            const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
            setAppearance(dark ? AppSettings::Dark : AppSettings::Light);
            QList<Reading> all;
            auto measure = [&](const QString& screen, QQuickItem* from = nullptr) {
                w.settle();
                w.screenshot(QStringLiteral("look-%1-%2").arg(look, screen));
                for (Reading r : readingsOf(w, from)) {
                    r.what = screen + ": " + r.what;
                    all << r;
                }
            };
            // The round before ends with a project open, so the selection is cleared to get back
            // to the start screen.
            w.browser.select({});
            QTRY_VERIFY(w.shown("emptyStart"));
            measure("start");
            w.browser.select(QString::fromStdString(p.id.text()));
            QTRY_VERIFY(w.editorShown());
            QTRY_VERIFY(w.browser.editor()->model()->playback()->ready());
            for (const char* tab : {"captions", "style", "format", "export"}) {
                w.browser.editor()->setTab(QString::fromLatin1(tab));
                measure(QStringLiteral("editor-") + tab);
            }
            w.browser.setShowSettings(true);
            // `opened` turns true only when the opening transition is over, so the sheet is not
            // measured half faded in. In the same way `visible` below turns false only after
            // closing, which keeps the sheet out of the next round's pictures.
            QTRY_VERIFY(w.find("settingsSheet")->property("opened").toBool());
            measure("settings", popupItemOf(w.find("settingsSheet")));
            w.browser.setShowSettings(false);
            QTRY_VERIFY(!w.find("settingsSheet")->property("visible").toBool());

            // Guards against a walk that found next to nothing and would pass for want of texts;
            // it also makes `all.front()` below valid.
            QVERIFY(all.size() > 20);
            // Lowest contrast first, so the report opens with the worst text and `all.front()` is
            // the lowest.
            std::sort(all.begin(), all.end(), [](const Reading& a, const Reading& b) { return a.ratio < b.ratio; });
            QFile file(QStringLiteral(ORVANA_SCREENSHOTS "/contrast-%1.txt").arg(look));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QStringList faults;
            for (const Reading& r : all) {
                // The four values go in through a single `arg` call, so a "%1" within a text from
                // the window is not taken for a place to fill.
                const QString line = QStringLiteral("%1:1  %2 on %3  %4\n")
                                         .arg(QString::number(r.ratio, 'f', 2), r.text.name(), r.ground.name(), r.what);
                file.write(line.toUtf8());
                // The unrounded ratio decides: 4.496 is written as 4.50 and still counts as a
                // fault. Faults are gathered rather than failing at the first, so the message
                // names all of this look's at once.
                if (r.ratio < 4.5) faults << line.trimmed();
            }
            qInfo("%s look: %lld texts, lowest contrast %.2f:1 (%s)", qPrintable(look), static_cast<long long>(all.size()),
                  all.front().ratio, qPrintable(all.front().what));
            QVERIFY2(faults.isEmpty(), qPrintable(look + ":\n" + faults.join('\n')));
        }
    }
};

// Returns 0 when all passed; `main` joins the results of the suites with a bitwise or, so any
// other value fails the run.
int runLookTests(int argc, char** argv) {
    LookTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "look_test.moc"
