/*
 * Asks the desktop not to go idle and withdraws the request when the object is destroyed. The
 * answer carries a cookie, which is the only handle for the withdrawal. Whichever comes second,
 * the answer or the destructor, sends the release, and the shared state tells each of them what
 * the other has done.
 */
#include "editor/activity.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace orvana {

namespace {
constexpr auto service = "org.freedesktop.ScreenSaver";
constexpr auto path = "/org/freedesktop/ScreenSaver";
constexpr auto interface = "org.freedesktop.ScreenSaver";

void release(quint32 cookie) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "UnInhibit");
    call << cookie;
    QDBusConnection::sessionBus().asyncCall(call);
}
}  // namespace

// Shared with the pending answer, which may arrive after the activity ended:
// the cookie is then released at once.
struct SystemActivity::State {
    std::optional<quint32> cookie;
    bool ended = false;
};

SystemActivity::SystemActivity(const QString& reason) : state_(std::make_shared<State>()) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No cookie ever arrives then, so held() stays false and the destructor sends nothing.
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Inhibit");
    call << QCoreApplication::applicationName() << reason;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // Captures the shared state and not this, since the object may be gone by then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [state = state_](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<quint32> reply = *w;
        // Deferred, because the watcher is still emitting the signal.
        w->deleteLater();
        if (reply.isError()) return;  // no inhibitor on this desktop
        if (state->ended) release(reply.value());
        else state->cookie = reply.value();
    });
}

SystemActivity::~SystemActivity() {
    state_->ended = true;
    if (state_->cookie) release(*state_->cookie);
}

bool SystemActivity::held() const { return state_->cookie.has_value(); }

}  // namespace orvana
