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

// Each row names the cuts around its line: inside it (taken back from its
// menu), in the gap before it, and after the last line; and where its
// start plays in the output.
TEST(CaptionLinesModel, RowsNameTheirCutsAndOutputStart) {
    Project p;
    p.trimStart = 0.5;
    p.trimEnd = 8;
    p.lines = {CaptionLine{Uuid::random(), {word("one", 1, 1.4), word("two", 1.6, 2)}},
               CaptionLine{Uuid::random(), {word("three", 3, 4)}}, CaptionLine{Uuid::random(), {word("four", 5, 6)}}};
    p.fillers = {word("um", 1.4, 1.6)};
    p.cuts = {{1.4, 1.6, CutKind::filler}, {2.2, 2.8, CutKind::pause}, {3.5, 3.7, CutKind::pause},
              {6.2, 6.9, CutKind::pause}};
    CaptionLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setProject(p);

    auto texts = [&](int row, int role) {
        QStringList out;
        for (const auto& v : model.data(model.index(row), role).toList()) {
            const auto m = v.toMap();
            out << m["index"].toString() + " " + m["text"].toString();
        }
        return out;
    };
    using R = CaptionLinesModel;
    EXPECT_EQ(texts(0, R::CutsWithinRole), QStringList{"0 Keep this word “um”"});
    EXPECT_EQ(texts(0, R::CutsBeforeRole), QStringList{});
    EXPECT_EQ(texts(1, R::CutsBeforeRole), QStringList{"1 Pause 0.6 s removed"});
    EXPECT_EQ(texts(1, R::CutsWithinRole), QStringList{"2 Keep this pause (0.2 s)"});
    EXPECT_EQ(texts(1, R::CutsAfterRole), QStringList{}) << "only the last row lists what follows";
    EXPECT_EQ(texts(2, R::CutsAfterRole), QStringList{"3 Pause 0.7 s removed"});
    EXPECT_DOUBLE_EQ(model.data(model.index(0), R::OutputStartRole).toDouble(), 0.5);
    EXPECT_NEAR(model.data(model.index(2), R::OutputStartRole).toDouble(), 5 - 0.5 - 0.2 - 0.6 - 0.2, 1e-9);

    // Taking a cut back changes the rows around it, not the rows' lines.
    p.cuts.erase(p.cuts.begin() + 1);
    model.setProject(p);
    EXPECT_EQ(texts(1, R::CutsBeforeRole), QStringList{});
    EXPECT_NEAR(model.data(model.index(2), R::OutputStartRole).toDouble(), 5 - 0.5 - 0.2 - 0.2, 1e-9);
}

}  // namespace
}  // namespace orvana
