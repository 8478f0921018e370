// The caption list model keeps a row for each line that survives an edit,
// so views keep their delegates (and a text field its focus).
#include "editor/lines_model.h"

#include "model/builder.h"
#include "support/words.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace orvana {
namespace {

using testing::word;

std::vector<CaptionLine> sample() {
    return CaptionBuilder::group({word("a", 0, 0.2), word("b", 0.3, 0.5), word("c", 0.6, 0.8), word("d", 0.9, 1.0),
                                  word("e", 1.1, 1.2), word("f", 1.3, 1.4)},
                                 2);
}

QStringList ids(const CaptionLinesModel& m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) out << m.data(m.index(i), CaptionLinesModel::LineIDRole).toString();
    return out;
}

QStringList ids(const std::vector<CaptionLine>& lines) {
    QStringList out;
    for (const auto& l : lines) out << QString::fromStdString(l.id.text());
    return out;
}

TEST(CaptionLinesModel, RowsOfSurvivingLinesStayThroughEveryEdit) {
    CaptionLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto lines = sample();
    model.setLines(lines);
    ASSERT_EQ(ids(model), ids(lines));

    struct Case {
        const char* name;
        std::vector<CaptionLine> after;
    };
    std::vector<CaptionLine> reordered = lines;
    std::swap(reordered[0], reordered[2]);
    const std::vector<Case> cases{
        {"split", CaptionBuilder::split(lines, 1, 0)},
        {"merge", CaptionBuilder::merge(lines, 0)},
        {"delete", {lines[0], lines[2]}},
        {"reorder", reordered},
        {"edit", {*CaptionBuilder::edit(lines[0], "x y"), lines[1], lines[2]}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        model.setLines(lines);
        // Rows of lines that the edit keeps must be the same rows afterwards.
        std::vector<std::pair<QPersistentModelIndex, QString>> kept;
        for (int i = 0; i < model.rowCount(); ++i) kept.emplace_back(model.index(i), ids(lines)[i]);
        model.setLines(c.after);
        EXPECT_EQ(ids(model), ids(c.after)) << c.name;
        for (const auto& [index, id] : kept) {
            if (!ids(c.after).contains(id)) continue;
            ASSERT_TRUE(index.isValid()) << c.name;
            EXPECT_EQ(index.data(CaptionLinesModel::LineIDRole).toString(), id) << c.name;
        }
        for (int i = 0; i < model.rowCount(); ++i)
            EXPECT_EQ(model.data(model.index(i), CaptionLinesModel::TextRole).toString().toStdString(),
                      c.after[static_cast<std::size_t>(i)].text())
                << c.name;
    }
}

}  // namespace
}  // namespace orvana
