// The window's language: Qt's own translations (the standard buttons and
// dialogs) and Orvana's, for the language chosen in Settings or else the
// first of the system's languages the window is translated into
// (QLocale::system().uiLanguages(), which follow LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG). English is the language of the sources; its file
// only carries the plural forms ("1 word", "2 words"). The command line's
// messages stay English.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace orvana {

// The languages the window is translated into, as two-letter codes.
[[nodiscard]] QStringList windowLanguages();

// The language the window takes: `chosen` ("" follows `system`, a list of
// BCP 47 tags in order of preference) when it is one of windowLanguages(),
// else the first of `system` that is, else English.
[[nodiscard]] QString windowLanguage(const QString& chosen, const QStringList& system);

// Installs the translators for `language` (one of windowLanguages()) into
// `app`, which keeps them. Call once, before any QML is loaded and before
// any translated text is made.
void installTranslations(QCoreApplication& app, const QString& language);

// The same for the language AppSettings names, or the system's. Returns it.
QString installTranslations(QCoreApplication& app);

}  // namespace orvana
