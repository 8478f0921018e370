// What of the window is still English while it runs in German. A text is
// left in English when it is the source of one of the German file's
// entries whose German differs (a text that was marked but not looked up),
// or when it holds a word of the English word list that none of our German
// texts uses and that is no name (Orvana, H.264, a font, …): a text that
// was never marked at all.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace orvana::testing {

class EnglishLeft {
public:
    // Reads the German translation file and the system's English word list
    // (wamerican); problem() says when either could not be read.
    EnglishLeft();

    [[nodiscard]] const QString& problem() const { return problem_; }
    // Why `text` reads as English, one line each; empty when it does not.
    [[nodiscard]] QStringList in(const QString& text) const;

private:
    QSet<QString> sources_;  // English texts with a different German
    QSet<QString> german_;   // every word of our German texts, in lower case
    QSet<QString> english_;  // the English word list, in lower case
    QString problem_;
};

}  // namespace orvana::testing
