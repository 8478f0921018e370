// Support: the feature-request mail and the support address that the
// settings sheet shows. The address is a build setting (ORVANA_SUPPORT_ADDRESS
// in the CMake cache) so a distributor can point it at their own tracker.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace orvana {

namespace SupportLink {

// mailto:{address}?subject=…&body=… with both values percent-encoded; the
// subject and body name the version (empty when unknown) and "Linux".
[[nodiscard]] QUrl featureRequestURL(const QString& address, const QString& version);

}  // namespace SupportLink

// What the views need of the above: the address and the action of the Help
// menu's "Request a feature". Stateless; views make their own.
class Support : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address CONSTANT)
    Q_PROPERTY(QUrl featureRequestURL READ featureRequestURL CONSTANT)
    // The application's accent colour, for the window's palette.
    Q_PROPERTY(QColor accent READ accent CONSTANT)

public:
    using QObject::QObject;
    [[nodiscard]] static QString address();
    [[nodiscard]] static QString version();
    [[nodiscard]] static QUrl featureRequestURL();
    [[nodiscard]] static QColor accent();
    // Opens the feature-request mail in the user's mail program.
    Q_INVOKABLE static void requestFeature();
};

}  // namespace orvana
