#include "pages/chat_list/chat_list_model.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace zv {
namespace {

// What a view learns of the model: it follows the announced changes on its own copy of the
// keys, as a list view keeps its delegates.
struct ViewMirror {
    explicit ViewMirror(ChatListModel &model)
        : model(model) {
        for (const ChatListRow &row : model.rows()) {
            keys.append(row.key);
        }
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] {
            ++resets;
            keys.clear();
            for (const ChatListRow &row : this->model.rows()) {
                keys.append(row.key);
            }
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this](const QModelIndex &, int first, int last) {
                             ++removals;
                             keys.remove(first, last - first + 1);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this](const QModelIndex &, int first, int last) {
                             ++insertions;
                             for (int i = first; i <= last; ++i) {
                                 keys.insert(i, this->model.rows().at(i).key);
                             }
                         });
        QObject::connect(
            &model, &QAbstractItemModel::rowsMoved, &model,
            [this](const QModelIndex &, int start, int end, const QModelIndex &, int destination) {
                ASSERT_EQ(start, end);
                ++moves;
                keys.move(start, destination > start ? destination - 1 : destination);
            });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             for (int i = topLeft.row(); i <= bottomRight.row(); ++i) {
                                 changed.append(keys.at(i));
                             }
                         });
    }

    ChatListModel &model;
    QStringList keys;
    QStringList changed;
    int resets = 0;
    int removals = 0;
    int insertions = 0;
    int moves = 0;
};

QList<ChatListRow> rowsOf(const QString &keys) {
    QList<ChatListRow> rows;
    for (const QString &key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ChatListRow row;
        // "b*" is row b with a new preview.
        row.key = key.endsWith(QLatin1Char('*')) ? key.chopped(1) : key;
        row.name = row.key.toUpper();
        row.preview =
            key.endsWith(QLatin1Char('*')) ? QStringLiteral("new") : QStringLiteral("old");
        rows.append(row);
    }
    return rows;
}

TEST(ChatListModelTest, AnUpdateAnnouncesOnlyTheRowsThatCameWentMovedOrChanged) {
    struct Case {
        const char *name;
        QString before;
        QString after;
        int removals;
        int insertions;
        int moves;
        QStringList changed;
    };
    const Case cases[] = {
        {"one preview changes", "a b c d e", "a b c* d e", 0, 0, 0, {"c"}},
        {"a room rises to the top", "a b c d e", "d* a b c e", 0, 0, 1, {"d"}},
        {"a room sinks", "a b c d e", "a c d e b", 0, 0, 1, {}},
        {"two rooms swap", "a b c d e", "a d c b e", 0, 0, 2, {}},
        {"the order turns round", "a b c d", "d c b a", 0, 0, 3, {}},
        {"rooms come", "a b c", "x a b y z c w", 0, 3, 0, {}},
        {"rooms go", "a b c d e f", "b c f", 2, 0, 0, {}},
        {"everything at once", "a b c d e f", "e* x a c f y", 2, 2, 1, {"e"}},
        {"placeholders give way to rooms", "s0 s1 s2 s3", "a b c d e f g", 1, 1, 0, {}},
        {"the list empties", "a b c", "", 1, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChatListModel model;
        model.setRows(rowsOf(c.before));
        ViewMirror view(model);
        const QList<ChatListRow> after = rowsOf(c.after);
        model.setRows(after);

        EXPECT_EQ(model.rows(), after);
        QStringList expectedKeys;
        for (const ChatListRow &row : after) {
            expectedKeys.append(row.key);
        }
        EXPECT_EQ(view.keys, expectedKeys) << "the view follows the announced changes";
        EXPECT_EQ(view.resets, 0);
        EXPECT_EQ(view.removals, c.removals);
        EXPECT_EQ(view.insertions, c.insertions);
        EXPECT_EQ(view.moves, c.moves);
        EXPECT_EQ(view.changed, c.changed);
        for (int i = 0; i < after.size(); ++i) {
            EXPECT_EQ(model.data(model.index(i), ChatListModel::PreviewRole).toString(),
                      after.at(i).preview);
        }
    }
}

TEST(ChatListModelTest, AnUpdateThatRepeatsNothingAnnouncesNothing) {
    ChatListModel model;
    model.setRows(rowsOf(QStringLiteral("a b c")));
    ViewMirror view(model);
    model.setRows(rowsOf(QStringLiteral("a b c")));
    EXPECT_EQ(view.resets + view.removals + view.insertions + view.moves, 0);
    EXPECT_TRUE(view.changed.isEmpty());
}

} // namespace
} // namespace zv
