// The paging helper of row-returning queries, on an SQLite database in memory.

#include "KvServerFixture.h"

#include "wire/KvPaging.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// KvPage::of clamps what a caller asks for: a negative offset becomes 0, and a limit of zero,
// below zero or above KvPage::MaxRows becomes MaxRows. For example, {-5, 20} gives offset 0 and
// limit 20, and {0, 0} gives offset 0 and MaxRows.
TEST(KvPaging, RequestedPagesAreBounded)
{
    struct Case
    {
        // The requested offset and limit are qint64 but the resulting limit is an int, so the 2^40
        // case checks that a huge limit is clamped to MaxRows.
        qint64 offset, limit, wantOffset;
        int wantLimit;
    };
    const Case cases[] = {
        {0, 20, 0, 20},
        {40, 20, 40, 20},
        {-5, 20, 0, 20},
        {0, 0, 0, KvPage::MaxRows},
        {0, -1, 0, KvPage::MaxRows},
        {0, KvPage::MaxRows + 1, 0, KvPage::MaxRows},
        {0, qint64(1) << 40, 0, KvPage::MaxRows},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.limit));
        const KvPage page = KvPage::of(c.offset, c.limit);
        EXPECT_EQ(page.offset, c.wantOffset);
        EXPECT_EQ(page.limit, c.wantLimit);
    }
}

TEST(KvPaging, PagesWalkEveryRowOnceInOrderEvenWhereTheSortKeyRepeats)
{
    const QString name = QStringLiteral("paging-test");
    {
        // The connection gets its own name so that removeDatabase can drop it afterwards. The
        // inner block ends db and q before that call, so no handle to the connection is still
        // alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (day TEXT NOT NULL, id INTEGER NOT NULL)")));
        // Ten rows, four days: most rows share their day with others.
        const QList<QPair<QString, int>> rows = {{"d2", 7}, {"d1", 3}, {"d2", 1}, {"d3", 9}, {"d1", 8},
                                                 {"d2", 4}, {"d4", 2}, {"d1", 6}, {"d3", 5}, {"d2", 10}};
        for (const auto &row : rows) {
            q.prepare(QStringLiteral("INSERT INTO t (day, id) VALUES (?, ?)"));
            q.addBindValue(row.first);
            q.addBindValue(row.second);
            ASSERT_TRUE(q.exec());
        }
        QList<int> walked;
        // Offsets 0, 3, 6 and 9 give four pages of three rows; the last page holds only the tenth
        // row.
        for (qint64 offset = 0; offset < 12; offset += 3) {
            QVariantList values;
            // kvPagedSql returns the statement to prepare and fills values with the bind values it
            // needs. These are bound in the order given.
            ASSERT_TRUE(q.prepare(kvPagedSql(QStringLiteral("SELECT id FROM t"), QStringLiteral("day DESC, id"),
                                             KvPage::of(offset, 3), values)));
            for (const QVariant &value : values)
                q.addBindValue(value);
            ASSERT_TRUE(q.exec());
            int onPage = 0;
            while (q.next()) {
                walked << q.value(0).toInt();
                ++onPage;
            }
            EXPECT_LE(onPage, 3);
        }
        EXPECT_EQ(walked, QList<int>({2, 5, 9, 1, 4, 7, 10, 3, 6, 8}));
    }
    QSqlDatabase::removeDatabase(name);
}
