#include "ui/support.h"

#include "ui/shell.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace orvana {

QUrl SupportLink::featureRequestURL(const QString& address, const QString& version) {
    // Built by hand rather than with QUrlQuery: QUrlQuery leaves "&", "=",
    // "+" and ";" in values as they are, which mail programs read as
    // separators. Every byte outside the unreserved set is encoded.
    auto encode = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    const QString subject = QStringLiteral("Orvana %1: a feature I would like").arg(version);
    const QString body = QStringLiteral("What I would like Orvana to do:\n\n\n\n(Orvana %1, Linux)").arg(version);
    QUrl url(QStringLiteral("mailto:%1?subject=%2&body=%3").arg(encode(address), encode(subject), encode(body)),
             QUrl::StrictMode);
    if (!url.isValid()) return QUrl(QStringLiteral("mailto:") + address);
    return url;
}

QString Support::address() { return QStringLiteral(ORVANA_SUPPORT_ADDRESS); }

QString Support::version() { return QStringLiteral(ORVANA_VERSION); }

QUrl Support::featureRequestURL() { return SupportLink::featureRequestURL(address(), version()); }

QColor Support::accent() { return accentColor; }

void Support::requestFeature() { QDesktopServices::openUrl(featureRequestURL()); }

}  // namespace orvana
