/*
 * Decides whether a displayed text is still English by set lookups. The constructor fills the sets
 * once from the translation file, the allowed names, the font titles and the system word list;
 * in() then only reads them. Check problem() first: after a failed open the sets stay empty or
 * partial, and in() can return nothing for English text.
 */
#include "english_left.h"

#include "model/caption.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace orvana::testing {

namespace {

// Names and terms that are the same in both languages.
const QStringList allowed = {
    "Orvana", "H", "HEVC", "MP4", "MPEG", "SRT", "WebVTT", "VTT", "ASS", "SubRip", "p", "K", "YouTube",
    "Vimeo", "Hunspell", "UTF", "MB", "F", "Shift", "s", "min", "OK",
};

// The words of a text, leaving out e-mail addresses (the support address).
QStringList wordsOf(QString text) {
    static const QRegularExpression address(QStringLiteral("\\S+@\\S+"));
    // Runs of letters only, so digits and punctuation split: "H.264" gives just "H", which
    // `allowed` covers.
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    text.remove(address);
    QStringList out;
    for (auto it = word.globalMatch(text); it.hasNext();) out << it.next().captured();
    return out;
}

}  // namespace

EnglishLeft::EnglishLeft() {
    QFile ts(QStringLiteral(ORVANA_TS_DE));
    if (!ts.open(QIODevice::ReadOnly)) {
        problem_ = QStringLiteral("cannot read " ORVANA_TS_DE);
        return;
    }
    QXmlStreamReader xml(&ts);
    QString source;
    QStringList translations;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("message")) {
            // Reset per entry, so one without a source can't inherit the previous one's.
            source.clear();
            translations.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.isStartElement() && (xml.name() == QLatin1String("translation") ||
                                            xml.name() == QLatin1String("numerusform"))) {
            // Plural entries nest numerusform elements in the translation; without this flag the
            // child elements would raise a read error.
            const QString t = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!t.trimmed().isEmpty()) translations << t;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            for (const QString& t : translations)
                for (const QString& w : wordsOf(t)) german_.insert(w.toLower());
            // An entry translated by the identical word stays out; one with no translation yet
            // goes in.
            if (!translations.contains(source)) sources_.insert(source);
        }
    }
    // A parse error also ends the loop, so it has to be asked for here.
    if (xml.hasError()) problem_ = QStringLiteral(ORVANA_TS_DE ": ") + xml.errorString();
    for (const QString& a : allowed) german_.insert(a.toLower());
    for (const CaptionFont& f : CaptionFont::all())
        for (const QString& w : wordsOf(QString::fromStdString(f.title))) german_.insert(w.toLower());

    QFile list(QStringLiteral("/usr/share/dict/american-english"));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        problem_ = QStringLiteral("cannot read the English word list /usr/share/dict/american-english (wamerican)");
        return;
    }
    while (!list.atEnd()) {
        const QString w = QString::fromUtf8(list.readLine()).trimmed();
        // wordsOf() splits at apostrophes, so entries like "don't" could never match.
        if (!w.isEmpty() && !w.contains(QLatin1Char('\''))) english_.insert(w.toLower());
    }
}

QStringList EnglishLeft::in(const QString& text) const {
    QStringList out;
    // Matches the whole text exactly; a source with its placeholders filled in is left to the word
    // check below.
    if (sources_.contains(text)) out << QStringLiteral("\"%1\" is the English source").arg(text);
    for (const QString& w : wordsOf(text)) {
        const QString lower = w.toLower();
        // Words common to both languages pass; "Neues Projekt now" is reported for "now".
        if (english_.contains(lower) && !german_.contains(lower))
            out << QStringLiteral("\"%1\" holds the English word \"%2\"").arg(text, w);
    }
    return out;
}

}  // namespace orvana::testing
