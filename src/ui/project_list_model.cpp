/*
 * Holds a copy of the store's projects and answers views from it. After construction only
 * refresh() replaces that copy, comparing old and new first so that views are told nothing, that
 * texts changed, or that the list was reset. Lookups and row texts therefore reflect the last
 * refresh, not the store's present state.
 */
#include "ui/project_list_model.h"

#include <algorithm>

namespace orvana {

ProjectListModel::ProjectListModel(const ProjectStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store), rows_(store.projects()) {}

void ProjectListModel::refresh() {
    const auto& fresh = store_.projects();
    if (fresh == rows_) return;
    // The sizes are compared first because std::equal reads as many elements of rows_ as fresh
    // has.
    const bool sameRows = fresh.size() == rows_.size() &&
                          std::equal(fresh.begin(), fresh.end(), rows_.begin(),
                                     [](const Project& a, const Project& b) { return a.id == b.id; });
    const int before = static_cast<int>(rows_.size());
    if (sameRows) {
        // Same projects in the same order: only their texts changed, and the
        // delegates (with their open context menus) stay.
        rows_ = fresh;
        // before is at least 1 here, since two empty lists compare equal and returned above.
        emit dataChanged(index(0), index(before - 1));
        return;
    }
    beginResetModel();
    rows_ = fresh;
    endResetModel();
    // Reordering, or swapping one project for another, resets the rows but leaves the count alone.
    if (static_cast<int>(rows_.size()) != before) emit countChanged();
}

int ProjectListModel::indexOf(const QString& projectID) const {
    const auto id = Uuid::parse(projectID.toStdString());
    // Text that does not parse as an id gets the same -1 as an unknown project.
    if (!id) return -1;
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Project& p) { return p.id == *id; });
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

int ProjectListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, itself a row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Project& p = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ProjectIDRole: return QString::fromStdString(p.id.text());
    case Qt::DisplayRole:
    case NameRole: return QString::fromStdString(p.name);
    case LengthRole: return QString::fromStdString(timeLabel(p.timeline().length()));  // the output's
    case LineCountRole: return static_cast<int>(p.lines.size());
    default: return {};
    }
}

QHash<int, QByteArray> ProjectListModel::roleNames() const {
    return {{ProjectIDRole, "projectID"}, {NameRole, "name"}, {LengthRole, "length"}, {LineCountRole, "lineCount"}};
}

}  // namespace orvana
