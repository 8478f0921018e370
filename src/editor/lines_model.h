// The caption lines of the edited project as a list model for views. Rows
// are keyed by the line's id: when the lines change, rows whose line still
// exists stay (their delegates survive a split, join or regroup), removed
// lines' rows go, new lines' rows come, and rows whose line changed report
// their data as changed.
//
// Threading: main thread only, like the editor model that owns it.
#pragma once

#include "model/caption.h"

#include <QAbstractListModel>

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
        WordsRole,                      // QVariantList of {id, text, emphasis}
    };

    explicit CaptionLinesModel(QObject* parent = nullptr);

    // Brings the rows in line with `lines` (the project's, in list order).
    void setLines(const std::vector<CaptionLine>& lines);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<CaptionLine> lines_;
};

}  // namespace orvana
