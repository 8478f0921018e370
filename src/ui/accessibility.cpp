#include "ui/accessibility.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace orvana {

namespace {

class QuickItemAccessible final : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {  // the effective state: its parents' too
            s.disabled = true;
            s.focusable = false;
        }
        return s;
    }

    QAccessible::Role role() const override {
        const QAccessible::Role r = QAccessibleQuickItem::role();
        // Qt Quick Controls 6.4 gives each menu of a menu bar the bar's role.
        if (r == QAccessible::MenuBar && object()->inherits("QQuickMenuBarItem")) return QAccessible::MenuItem;
        return r;
    }
};

// Asked before Qt Quick's own factory (factories installed later are asked
// first), for the same items: those that have accessibility at all.
QAccessibleInterface* quickItems(const QString& className, QObject* object) {
    if (className != QLatin1String("QQuickItem")) return nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible) return nullptr;
    return new QuickItemAccessible(item);
}

}  // namespace

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&quickItems);
        return true;
    }();
    (void)installed;
}

}  // namespace orvana
