// The sidebar's list of projects: the store's projects in its order (newest
// change first) with the texts each row shows. Rows are keyed by project
// id; the model is rebuilt from the store whenever the store changes.
//
// Threading: main thread only, like the store it reads.
#pragma once

#include "library/store.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace orvana {

class ProjectListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The project list belongs to the browser")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        ProjectIDRole = Qt::UserRole + 1,  // QString, the project's UUID
        NameRole,                          // QString
        LengthRole,                        // QString, the trimmed length as "m:ss"
        LineCountRole,                     // int
    };

    explicit ProjectListModel(const ProjectStore& store, QObject* parent = nullptr);

    // Reads the store's list again.
    void refresh();
    // The row of the project with this id, or -1.
    Q_INVOKABLE int indexOf(const QString& projectID) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    const ProjectStore& store_;
    std::vector<Project> rows_;
};

}  // namespace orvana
