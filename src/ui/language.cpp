/*
 * Settles on one language code from the saved choice and the system's list, then loads the
 * matching catalogues into translators owned by the application. The one-argument
 * installTranslations runs both steps and returns the code it settled on.
 */
#include "ui/language.h"

#include "editor/app_settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orvana {

QStringList windowLanguages() { return {QStringLiteral("en"), QStringLiteral("de")}; }

QString windowLanguage(const QString& chosen, const QStringList& system) {
    const QStringList known = windowLanguages();
    // The match is exact: a choice of "de-AT" or "DE" is not taken, since only the system's tags
    // are cut and lowercased.
    if (known.contains(chosen)) return chosen;
    for (const QString& tag : system) {
        // "de-AT", "de_DE", "de": the language is what comes before the region.
        const QString language = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        // The system's order decides: "fr-FR", "de-AT", "en-US" gives "de".
        if (known.contains(language)) return language;
    }
    return QStringLiteral("en");
}

void installTranslations(QCoreApplication& app, const QString& language) {
    auto install = [&app](const QString& name, const QString& folder) {
        auto* translator = new QTranslator(&app);
        // A catalogue that cannot be loaded is dropped without a message, and lookups go on to the
        // translators installed before it.
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator)) return;
        delete translator;
    };
    // The English plural forms first: a translator installed later is asked first.
    install(QStringLiteral("orvana_en"), QStringLiteral(":/i18n"));
    if (language != QLatin1String("en")) {
        const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        for (const char* module : {"qtbase", "qtdeclarative", "qtmultimedia"})
            install(QString::fromLatin1(module) + QLatin1Char('_') + language, qtFolder);
        install(QStringLiteral("orvana_") + language, QStringLiteral(":/i18n"));
    }
}

QString installTranslations(QCoreApplication& app) {
    const QString language = windowLanguage(AppSettings().language(), QLocale::system().uiLanguages());
    installTranslations(app, language);
    return language;
}

}  // namespace orvana
