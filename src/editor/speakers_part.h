// Who speaks, the Captions tab's Speakers section and the rows' speaker
// chips: the project's speakers as a list (name, colour, how many lines
// each says), and the commands on them: rename, recolour, merge one into
// another, give a line (or the rest of its turn) to another speaker, and
// find the speakers again from the sound. Each command is one step of the
// history; the rules are model/speakers.h's.
//
// Finding the speakers runs on the editor's speech job (one at a time,
// in the status line with its share done, stopped by the editor's
// stopCaptions()): the search (EditorServices::findSpeakers) gets copies of
// the video's path and the lines, and its turns are given to the lines as
// they are when it ends (Speakers::assign), one step that also turns
// "Colour by speaker" on when two or more speakers are found. A name or
// colour the user gave a speaker stays with the speaker found who says
// most of their words. Without a search the job ends at once with a note.
//
// It reads the project from the editor and changes it through the editor's
// one assignment path; it tells only of its own field, the speakers, and
// of how many lines each says.
//
// Threading: the main thread, like the editor; the search's worker is this
// part's, stopped and joined when it goes.
#pragma once

#include "editor/background.h"
#include "model/speakers.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace orvana {

class EditorModel;
struct Project;

// The speakers as rows, by index in the project's list. A rename or a new
// colour changes its row in place (a name being typed keeps its field);
// a speaker more or fewer makes the rows again.
class SpeakerListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IndexRole = Qt::UserRole + 1,  // int, the speaker's index
        NameRole,                      // QString
        ColourRole,                    // QColor
        LineCountRole,                 // int, the lines they say
    };

    explicit SpeakerListModel(QObject* parent = nullptr);

    void setSpeakers(const std::vector<Speaker>& speakers, const std::vector<int>& lineCounts);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<Speaker> speakers_;
    std::vector<int> lineCounts_;
};

class SpeakersPart : public QObject {
    Q_OBJECT

public:
    // The window's name for speaker `index` until the user names them:
    // "Speaker 1" in the window's language.
    [[nodiscard]] static QString defaultName(int index);
    // Speakers a search just found, named as the window names them.
    static void nameForTheWindow(std::vector<Speaker>& speakers);

private:

    Q_PROPERTY(orvana::SpeakerListModel* list READ list CONSTANT)
    // How many speakers the project has: 0, or 2 and more.
    Q_PROPERTY(int count READ count NOTIFY speakersChanged)
    // [{index, name, colour}] of the speakers, for menus.
    Q_PROPERTY(QVariantList speakers READ speakerList NOTIFY speakersChanged)
    // Finding the speakers runs, and its share done (undefined while not
    // known or not running).
    Q_PROPERTY(bool finding READ finding NOTIFY findingChanged)
    Q_PROPERTY(QVariant progress READ progressValue NOTIFY findingChanged)
    // What the last search found ("Found 3 speakers."), or why it found
    // none; empty until one ended, and again when the next one starts.
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)

public:
    explicit SpeakersPart(EditorModel& editor);
    ~SpeakersPart() override;

    [[nodiscard]] SpeakerListModel* list() const { return list_; }
    [[nodiscard]] int count() const;
    [[nodiscard]] QVariantList speakerList() const;
    [[nodiscard]] bool finding() const { return finding_; }
    [[nodiscard]] QVariant progressValue() const;
    [[nodiscard]] QString note() const { return note_; }

    // A speaker's new name (spaces around it dropped; an empty one is
    // refused) and colour. Successive calls for one speaker merge into one
    // step, as typing does.
    Q_INVOKABLE void rename(int speaker, const QString& name);
    Q_INVOKABLE void setColour(int speaker, const QColor& colour);
    // "Merge into…": speaker `from`'s lines go to `into` and `from` leaves
    // the list (Speakers::mergeInto); two speakers merged leave none.
    Q_INVOKABLE void mergeInto(int from, int into);
    // The line `lineID` (and, with `restOfTurn`, the lines after it that its
    // speaker says without a break) said by `speaker`. Nothing for a line
    // gone or a speaker out of range.
    Q_INVOKABLE void setSpeakerForLineID(const QString& lineID, int speaker, bool restOfTurn);
    // "Find speakers again": `count` speakers at most (1…6), or 0 to find
    // how many. Does nothing while a speech job runs or without lines.
    Q_INVOKABLE void findAgain(int count);

signals:
    void speakersChanged();
    void findingChanged();
    void noteChanged();

private:
    void projectAssigned(const Project& before);
    void refreshList();
    void setFinding(bool on);
    void setNote(const QString& text);
    // Takes what the search found into the lines as they are now.
    void takeTurns(const std::vector<SpeakerTurn>& turns);

    EditorModel& editor_;
    SpeakerListModel* list_;  // a child of this part
    bool finding_ = false;    // the editor's speech job is this part's search
    QString note_;
    // Last, so that its workers are stopped and joined before anything
    // above goes.
    BackgroundJobs<SpeakersPart> background_{this};
};

}  // namespace orvana
