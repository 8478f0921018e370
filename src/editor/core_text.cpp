/*
 * Turns English messages written by the core into the user's language when they are shown.
 * shownText() first looks up the whole text in the "CoreText" context; if that gives nothing
 * different, it tries patterns built once from the known messages that hold a %N. The parts a
 * pattern captures go through shownPart(), which can call shownText() again, so the two recurse
 * into nested messages. A text with no translation comes back in English. The English wording is
 * itself the key, so a table entry has to agree with the core's message character for character.
 */
#include "editor/core_text.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <vector>

namespace orvana {

namespace {

// Every text of the core that the window shows. A %N stands for a part
// that varies; what it matches is itself looked up again (a reason inside
// a message), so nested messages come out translated too.
constexpr const char* known[] = {
    // CaptionError (src/model/project.cpp)
    QT_TRANSLATE_NOOP("CoreText", "Speech in %1 cannot be turned into captions on this device yet."),
    QT_TRANSLATE_NOOP("CoreText", "The video could not be made: %1"),
    QT_TRANSLATE_NOOP("CoreText", "The video could not be copied into the app: %1"),
    QT_TRANSLATE_NOOP("CoreText", "This file is not a video that can be opened."),
    QT_TRANSLATE_NOOP("CoreText", "This video has no sound, so there is nothing to turn into captions."),
    QT_TRANSLATE_NOOP("CoreText", "No speech was heard in this video. Check the language, or type captions in by hand."),
    QT_TRANSLATE_NOOP("CoreText", "Orvana may not listen to speech. Allow Speech Recognition for it in Settings, then try again."),
    QT_TRANSLATE_NOOP("CoreText", "Speech recognition is not available on this device right now. Please try again in a moment."),
    QT_TRANSLATE_NOOP("CoreText", "Something went wrong."),
    QT_TRANSLATE_NOOP("CoreText", "This video cannot be opened."),
    // The steps of a speech job (src/speech, src/editor)
    QT_TRANSLATE_NOOP("CoreText", "Getting ready…"),
    QT_TRANSLATE_NOOP("CoreText", "Getting the sound from the video…"),
    QT_TRANSLATE_NOOP("CoreText", "Listening…"),
    QT_TRANSLATE_NOOP("CoreText", "Matching your script to the speech…"),
    QT_TRANSLATE_NOOP("CoreText", "Finding pauses…"),
    QT_TRANSLATE_NOOP("CoreText", "Matching the known lines to the speech…"),
    QT_TRANSLATE_NOOP("CoreText", "Reading your speech…"),
    QT_TRANSLATE_NOOP("CoreText", "Learning your voice…"),
    QT_TRANSLATE_NOOP("CoreText", "Checking your voice on lines held out…"),
    QT_TRANSLATE_NOOP("CoreText", "This video has no sound, so it has no pauses to remove."),
    QT_TRANSLATE_NOOP("CoreText", "The speaker could not be found, so the crop stays centred."),
    // Importing a video (src/library/store.cpp), after "could not be copied"
    QT_TRANSLATE_NOOP("CoreText", "there is not enough room on the disk (the video takes %1, %2 are free)"),
    QT_TRANSLATE_NOOP("CoreText", "the file changed while it was copied. If it is still being recorded or saved, import it once that is done"),
    // Finding speakers (src/speech/speaker_search.cpp)
    QT_TRANSLATE_NOOP("CoreText", "No speech model is installed, so voices cannot be told apart"),
    QT_TRANSLATE_NOOP("CoreText", "%1: its sound could not be read"),
    QT_TRANSLATE_NOOP("CoreText", "The sound could not be read: no temporary folder"),
    // Saving (src/library/store.cpp)
    QT_TRANSLATE_NOOP("CoreText", "Orvana can't save this project: %1"),
    QT_TRANSLATE_NOOP("CoreText", "the disk is full"),
    QT_TRANSLATE_NOOP("CoreText", "the disk is read-only"),
    QT_TRANSLATE_NOOP("CoreText", "the project file is locked against changes"),
    // The voice profile (src/speech/voice_profile.cpp, voice_learner.cpp)
    QT_TRANSLATE_NOOP("CoreText", "Your voice: learned from %1 of speech; on your own held-out lines, errors %2 → %3"),
    QT_TRANSLATE_NOOP("CoreText", "Learned your voice from %1 of speech; on your own held-out lines, errors %2 → %3."),
    QT_TRANSLATE_NOOP("CoreText", "Your voice was not learned again: the new model was no better on your own held-out lines, errors %1 → %2."),
    QT_TRANSLATE_NOOP("CoreText", "Kept your current voice profile: on these held-out lines its errors are %1, the new one's %2."),
    QT_TRANSLATE_NOOP("CoreText", "Your voice profile could not be read; captions were made without it"),
    QT_TRANSLATE_NOOP("CoreText", "Your voice could not be learned: %1"),
    QT_TRANSLATE_NOOP("CoreText", "Learning your voice needs at least %1 of speech with known words; these lines hold %2, so %3 more is needed."),
    QT_TRANSLATE_NOOP("CoreText", "Learning your voice needs at least %1 of speech with known words; these lines hold %2, so %3 more is needed. 1 line was left out: its words did not match the sound."),
    QT_TRANSLATE_NOOP("CoreText", "Learning your voice needs at least %1 of speech with known words; these lines hold %2, so %3 more is needed. %4 lines were left out: their words did not match the sound."),
    QT_TRANSLATE_NOOP("CoreText", "The voice profile in %1 %2; recognition uses the plain model."),
    QT_TRANSLATE_NOOP("CoreText", "has no record"),
    QT_TRANSLATE_NOOP("CoreText", "is from another version of Orvana"),
    QT_TRANSLATE_NOOP("CoreText", "has a damaged record"),
    QT_TRANSLATE_NOOP("CoreText", "lacks its %1"),
    QT_TRANSLATE_NOOP("CoreText", "could not be read"),
    QT_TRANSLATE_NOOP("CoreText", "could not be read: %1"),
    // Cuts and shots (src/model/cuts.cpp, camera.cpp)
    QT_TRANSLATE_NOOP("CoreText", "Pause %1 s removed"),
    QT_TRANSLATE_NOOP("CoreText", "Filler word %1 s removed"),
    QT_TRANSLATE_NOOP("CoreText", "Keep this word “%1”"),
    QT_TRANSLATE_NOOP("CoreText", "Keep this word"),
    QT_TRANSLATE_NOOP("CoreText", "Keep this pause (%1 s)"),
    QT_TRANSLATE_NOOP("CoreText", "%1–%2  placed at %3 %"),
    QT_TRANSLATE_NOOP("CoreText", "%1–%2  centred"),
    QT_TRANSLATE_NOOP("CoreText", "%1–%2  followed"),
    // Style kinds and positions (src/model/caption.cpp)
    QT_TRANSLATE_NOOP("CoreText", "Karaoke"),
    QT_TRANSLATE_NOOP("CoreText", "Pop-in"),
    QT_TRANSLATE_NOOP("CoreText", "Bold box"),
    QT_TRANSLATE_NOOP("CoreText", "Outline"),
    QT_TRANSLATE_NOOP("CoreText", "Gradient"),
    QT_TRANSLATE_NOOP("CoreText", "Lower third"),
    QT_TRANSLATE_NOOP("CoreText", "Typewriter"),
    QT_TRANSLATE_NOOP("CoreText", "Big word"),
    QT_TRANSLATE_NOOP("CoreText", "Top"),
    QT_TRANSLATE_NOOP("CoreText", "Middle"),
    QT_TRANSLATE_NOOP("CoreText", "Bottom"),
    // The names of undo steps (src/editor's commands)
    QT_TRANSLATE_NOOP("CoreText", "Edit Caption"),
    QT_TRANSLATE_NOOP("CoreText", "Words per Line"),
    QT_TRANSLATE_NOOP("CoreText", "Characters per Line"),
    QT_TRANSLATE_NOOP("CoreText", "Move All Captions"),
    QT_TRANSLATE_NOOP("CoreText", "Move Caption"),
    QT_TRANSLATE_NOOP("CoreText", "Split Caption"),
    QT_TRANSLATE_NOOP("CoreText", "Join Captions"),
    QT_TRANSLATE_NOOP("CoreText", "Delete Caption"),
    QT_TRANSLATE_NOOP("CoreText", "Emphasis"),
    QT_TRANSLATE_NOOP("CoreText", "Pick Emphasis Words"),
    QT_TRANSLATE_NOOP("CoreText", "Clear Emphasis"),
    QT_TRANSLATE_NOOP("CoreText", "Words for This Video"),
    QT_TRANSLATE_NOOP("CoreText", "Language"),
    QT_TRANSLATE_NOOP("CoreText", "Replace"),
    QT_TRANSLATE_NOOP("CoreText", "Replace All"),
    QT_TRANSLATE_NOOP("CoreText", "Rename"),
    QT_TRANSLATE_NOOP("CoreText", "Shape"),
    QT_TRANSLATE_NOOP("CoreText", "Fill"),
    QT_TRANSLATE_NOOP("CoreText", "Trim"),
    QT_TRANSLATE_NOOP("CoreText", "Caption Style"),
    QT_TRANSLATE_NOOP("CoreText", "Quality"),
    QT_TRANSLATE_NOOP("CoreText", "Video Format"),
    QT_TRANSLATE_NOOP("CoreText", "Make Captions"),
    QT_TRANSLATE_NOOP("CoreText", "Use Script"),
    QT_TRANSLATE_NOOP("CoreText", "Re-time Words"),
    QT_TRANSLATE_NOOP("CoreText", "Mark as Right"),
    QT_TRANSLATE_NOOP("CoreText", "Place the Picture"),
    QT_TRANSLATE_NOOP("CoreText", "Reset to Automatic"),
    QT_TRANSLATE_NOOP("CoreText", "Keep the Speaker in Frame"),
    QT_TRANSLATE_NOOP("CoreText", "Clear of App Buttons"),
};

// One known message with varying parts, in the two forms shownText() needs: a pattern that
// recognises the filled-in English, and the source by which its translation is found.
struct Template {
    const char* source;
    QRegularExpression pattern;  // the source with each %N as a lazy group
    // These numbers become indexes into a list of order.size() + 1 parts, so a source's marks must
    // be numbered from 1 without gaps. A source with only %1 and %3 would write past the end of
    // that list.
    std::vector<int> order;      // the N of each group, left to right
};

// The patterns keep the order of `known`, and shownText() takes the first that matches, so of two
// entries that can match one text the earlier wins. The static is filled on the first call and
// only read afterwards.
const std::vector<Template>& templates() {
    static const std::vector<Template> all = [] {
        std::vector<Template> out;
        // A mark is a percent sign and exactly one digit. In "placed at %3 %" the last percent
        // sign has no digit after it, so it stays literal text.
        static const QRegularExpression marker(QStringLiteral("%(\\d)"));
        for (const char* source : known) {
            const QString s = QString::fromUtf8(source);
            // Texts without a mark need no pattern, as the lookup of the whole text in shownText()
            // already covers them.
            if (!s.contains(marker)) continue;
            QString pattern = QStringLiteral("^");
            std::vector<int> order;
            qsizetype from = 0;
            // Joins the escaped text between the marks with one group for each mark. "%1–%2
            // followed" becomes a group, the dash, a group and "  followed", with order {1, 2}.
            for (auto it = marker.globalMatch(s); it.hasNext();) {
                const auto m = it.next();
                // Escaping also keeps the groups countable: the brackets in "Keep this pause (%1
                // s)" would otherwise form a group of their own and shift the capture numbers away
                // from `order`. A group takes at least one character, so a message with an empty
                // part does not match.
                pattern += QRegularExpression::escape(s.mid(from, m.capturedStart() - from)) + QStringLiteral("(.+?)");
                order.push_back(m.captured(1).toInt());
                from = m.capturedEnd();
            }
            // The end anchor makes the last lazy group reach as far as needed, and tells apart
            // messages that begin alike: one ending "did not match the sound." cannot match the
            // pattern that ends "more is needed."
            pattern += QRegularExpression::escape(s.mid(from)) + QStringLiteral("$");
            // The dot has to match line breaks too, so that a part spanning several lines is still
            // captured. The source pointer stays valid because it points to a string literal.
            out.push_back({source, QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption),
                           std::move(order)});
        }
        return out;
    }();
    return all;
}

// Declared ahead because shownText() and shownPart() call each other; the definition is in the
// reopened unnamed namespace below.
QString shownPart(const QString& part);

}  // namespace

QString shownText(const QString& english) {
    if (english.isEmpty()) return english;
    const QByteArray utf8 = english.toUtf8();
    const QString whole = QCoreApplication::translate("CoreText", utf8.constData());
    // An equal result means either no translation or one that reads the same as the English. Both
    // go on to the patterns, since a filled-in message is never found whole under its %N source.
    if (whole != english) return whole;
    for (const Template& t : templates()) {
        const auto m = t.pattern.match(english);
        if (!m.hasMatch()) continue;
        QString out = QCoreApplication::translate("CoreText", t.source);
        // This returns before any part is looked at, so an untranslated message also keeps its
        // decimal points and does not mix two languages.
        if (out == QString::fromUtf8(t.source)) return english;  // not translated: as it came
        // One slot more than there are marks, so that %1 lands at index 1; slot 0 stays empty.
        QStringList parts(static_cast<qsizetype>(t.order.size()) + 1);
        // Capture 0 is the whole match, so group i is capture i + 1. With "Orvana can't save this
        // project: the disk is full", capture 1 is "the disk is full", which is looked up as a
        // message of its own. The recursion ends because each pattern has literal text besides its
        // groups, which makes a part shorter than the text it came from.
        for (std::size_t i = 0; i < t.order.size(); ++i)
            parts[t.order[i]] = shownPart(m.captured(static_cast<int>(i) + 1));
        // In one pass, so a part that holds a "%2" is left as it is.
        static const QRegularExpression marker(QStringLiteral("%(\\d)"));
        QString filled;
        qsizetype from = 0;
        // Walks the marks of the translation, not of the source, so a translation may put them in
        // another order, repeat one or leave one out.
        for (auto it = marker.globalMatch(out); it.hasNext();) {
            const auto mark = it.next();
            const int n = mark.captured(1).toInt();
            // A number beyond the parts is kept as written: with two parts the list has three
            // slots, so "%5" stays "%5".
            filled += out.mid(from, mark.capturedStart() - from) + (n < parts.size() ? parts[n] : mark.captured());
            from = mark.capturedEnd();
        }
        // Adds what follows the last mark, or the whole translation when it has no mark.
        return filled + out.mid(from);
    }
    // Reached by parts that are not messages at all, such as a name or a word from a caption; they
    // are shown unchanged.
    return english;
}

namespace {

// A decimal or a time label written by the core ("1.2", "0:03.5") with
// the user's decimal sign; any other part looked up again.
QString shownPart(const QString& part) {
    // The whole part has to be digits, a point and digits, with any number of "digits:" groups
    // before it: "1.2", "0:03.5" and "1:02:03.5" match, while "12" goes on to shownText().
    static const QRegularExpression decimal(QStringLiteral("^(\\d+:)*\\d+\\.\\d+$"));
    // A match holds exactly one point, so the replacement touches only the decimal sign and leaves
    // the colons. The copy is needed because replace() changes the string it is called on.
    if (decimal.match(part).hasMatch()) return QString(part).replace(QLatin1Char('.'), QLocale().decimalPoint());
    return shownText(part);
}

}  // namespace

// The length is passed along because a string_view need not end in a null character. An empty view
// becomes an empty string, which the other overload returns at once.
QString shownText(std::string_view english) {
    return shownText(QString::fromUtf8(english.data(), static_cast<qsizetype>(english.size())));
}

}  // namespace orvana
