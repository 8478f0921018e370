// The caption lines of the edited project as a list model for views. Rows
// are keyed by the line's id: when the lines change, rows whose line still
// exists stay (their delegates survive a split, join or regroup), removed
// lines' rows go, new lines' rows come, and rows whose line changed report
// their data as changed.
//
// Each row also names the project's cuts around its line, for the list to
// show and take back: those inside the line's span, those in the gap
// before it, and (on the last row) those after it.
//
// Threading: main thread only, like the editor model that owns it.
#pragma once

#include "model/caption.h"
#include "model/cuts.h"
#include "model/project.h"

#include <QAbstractListModel>

#include <unordered_set>
#include <vector>

namespace orvana {

class CaptionLinesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        LineIDRole = Qt::UserRole + 1,  // QString, the line's UUID
        TextRole,                       // QString, the words joined by spaces
        StartRole,                      // double, source seconds
        EndRole,                        // double, source seconds
        WordsRole,                      // QVariantList of {id, text, emphasis, confidence (undefined: none), misspelled}
        CutsBeforeRole,                 // QVariantList of {index, text}: cuts between the line before and this one
        CutsWithinRole,                 // QVariantList of {index, text}: cuts inside the line's span
        CutsAfterRole,                  // QVariantList of {index, text}: on the last row, cuts after its line
        OutputStartRole,                // double, where the line's start plays in the output (seconds)
        // {index, name, colour, initials} of the line's speaker ("Speaker 1",
        // "S1"); undefined for a line of nobody
        SpeakerRole,
    };

    explicit CaptionLinesModel(QObject* parent = nullptr);

    // Brings the rows in line with the project's lines (in list order, by
    // time), its speakers, its cuts and its output timeline.
    void setProject(const Project& project);
    // The same for lines alone: no cuts, output times are source times.
    void setLines(const std::vector<CaptionLine>& lines);
    // The words the rows mark as misspelled, by id; rows whose marks change
    // report their words as changed.
    void setMisspelled(std::unordered_set<Uuid> words);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void apply(const std::vector<CaptionLine>& lines, const std::vector<Speaker>& speakers, const std::vector<Cut>& cuts,
               const std::vector<Word>& fillers, const Cuts::Timeline& timeline);
    [[nodiscard]] QVariantList cutsOf(int row, int role) const;

    std::vector<CaptionLine> lines_;
    std::vector<Speaker> speakers_;
    std::vector<Cut> cuts_;
    std::vector<Word> fillers_;
    Cuts::Timeline timeline_;  // none: output times are source times
    std::unordered_set<Uuid> misspelled_;
};

}  // namespace orvana
