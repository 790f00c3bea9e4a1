// Hard cases of the AVANTAGE file layer: keys moving in every tag, accented keys,
// splits, deleted records, partial and oversized search keys, two objects on one
// table at once, and SQL over files that change.
#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/folder_sql.h"
#include "data/avantage/stand_in.h"
#include "data/dbf/dbf_table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <sstream>

using namespace lumbra;
using namespace lumbra::avantage;

namespace {

class AvaEdgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = dir_.path();
        createStandInCompany(root_, QStringLiteral("01"), QStringLiteral("Groupement forestier"));
        folder_ = QDir(root_).filePath(QStringLiteral("AVA01"));
    }

    void expectConsistent(const std::string &tableName)
    {
        std::ostringstream report;
        const int rc = verifyTable(folder_, *table(tableName), report);
        EXPECT_EQ(rc, 0) << report.str();
    }

    std::unique_ptr<AvaTable> open(const char *name)
    {
        return AvaTable::open(folder_, QString::fromLatin1(name));
    }

    static void addEmployee(AvaTable &t, const QString &num, const QString &nom,
                            const QString &prenom = QString())
    {
        t.append();
        t.setValue(QStringLiteral("EPNUM"), num);
        t.setValue(QStringLiteral("EPNOM"), nom);
        t.setValue(QStringLiteral("EPNOM2"), prenom);
        t.post();
    }

    // Field values of every visible record, in the current order.
    static QStringList column(AvaTable &t, const char *field)
    {
        QStringList out;
        for (bool ok = t.first(); ok; ok = t.next())
            out << t.text(QString::fromLatin1(field));
        return out;
    }

    static QString num4(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

    QTemporaryDir dir_;
    QString root_;
    QString folder_;
};

}  // namespace

TEST_F(AvaEdgeTest, AccentedKeysFoundFromLowerCaseInput)
{
    {
        auto employ = open("EMPLOY");
        addEmployee(*employ, QStringLiteral("0001"), QStringLiteral("Émond"), QStringLiteral("Zoé"));
        addEmployee(*employ, QStringLiteral("0002"), QStringLiteral("Éthier"), QStringLiteral("Ça"));
        addEmployee(*employ, QStringLiteral("0003"), QStringLiteral("àrsenault"));
        addEmployee(*employ, QStringLiteral("0004"), QStringLiteral("Ethier"), QStringLiteral("Luc"));
    }
    expectConsistent("EMPLOY");
    auto employ = open("EMPLOY");
    ASSERT_EQ(employ->order(), QStringLiteral("EPNOM"));
    // The tag holds UPPER(EPNOM+EPNOM2): a lower-case search still finds it.
    struct Case {
        const char *name;
        QString search;
        QString num;
    } cases[] = {
        {"lower accented", QStringLiteral("émond"), QStringLiteral("0001")},
        {"upper accented", QStringLiteral("ÉMOND"), QStringLiteral("0001")},
        {"lower grave", QStringLiteral("àrsenault"), QStringLiteral("0003")},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(employ->findKey({c.search})) << c.name;
        EXPECT_EQ(employ->text(QStringLiteral("EPNUM")), c.num) << c.name;
    }
    // Without its accent the name is another one.
    EXPECT_FALSE(employ->findKey({QStringLiteral("emond")}));
    ASSERT_TRUE(employ->findKey({QStringLiteral("ethier")}));
    EXPECT_EQ(employ->text(QStringLiteral("EPNUM")), QStringLiteral("0004"));
    // Both fields of the key: the cedilla of the first name too.
    ASSERT_TRUE(employ->findKey({QStringLiteral("éthier"), QStringLiteral("ça")}));
    EXPECT_EQ(employ->text(QStringLiteral("EPNUM")), QStringLiteral("0002"));
}

TEST_F(AvaEdgeTest, ThousandsOfRowsWithMovesAndDeletesStaySound)
{
    constexpr int kCount = 1500;
    {
        auto employ = open("EMPLOY");
        for (int i = 1; i <= kCount; ++i) {
            // Names in an order unlike the numbers, so both tags split all over.
            const int k = (i * 7919) % kCount;
            addEmployee(*employ, num4(i), QStringLiteral("Nom%1").arg(k, 5, 10, QLatin1Char('0')),
                        QStringLiteral("Prénom"));
        }
        // Every tenth record moves in both tags: new number (9xxx) and name (A…).
        employ->setOrder(QStringLiteral("EPNUM"));
        for (int i = 10; i <= kCount; i += 10) {
            ASSERT_TRUE(employ->findKey({num4(i)})) << i;
            employ->edit();
            employ->setValue(QStringLiteral("EPNUM"), QStringLiteral("9%1").arg(i / 10, 3, 10,
                                                                              QLatin1Char('0')));
            employ->setValue(QStringLiteral("EPNOM"), QStringLiteral("A%1").arg(i));
            employ->post();
        }
        // Every seventh record is deleted.
        for (int i = 7; i <= kCount; i += 7) {
            if (i % 10 == 0)
                continue;
            ASSERT_TRUE(employ->findKey({num4(i)})) << i;
            employ->dbf().setDeleted(true);
        }
    }
    expectConsistent("EMPLOY");

    int deleted = 0;
    for (int i = 7; i <= kCount; i += 7)
        deleted += i % 10 != 0;
    const int visible = kCount - deleted;
    auto employ = open("EMPLOY");
    EXPECT_EQ(employ->recordCount(), quint32(kCount));
    for (const char *order : {"EPNUM", "EPNOM", ""}) {
        employ->setOrder(QString::fromLatin1(order));
        int seen = 0;
        for (bool ok = employ->first(); ok; ok = employ->next()) {
            EXPECT_FALSE(employ->dbf().deleted()) << order << " " << employ->recno();
            ++seen;
        }
        EXPECT_EQ(seen, visible) << order;
        seen = 0;
        for (bool ok = employ->last(); ok; ok = employ->prior())
            ++seen;
        EXPECT_EQ(seen, visible) << order << " backwards";
    }
    employ->setOrder(QStringLiteral("EPNUM"));
    EXPECT_FALSE(employ->findKey({num4(14)}));   // deleted
    EXPECT_FALSE(employ->findKey({num4(20)}));   // moved away
    EXPECT_TRUE(employ->findKey({QStringLiteral("9002")}));
    EXPECT_EQ(employ->text(QStringLiteral("EPNOM")), QStringLiteral("A20"));
}

TEST_F(AvaEdgeTest, SearchKeysShortLongAndPastTheEnd)
{
    {
        auto pyb = open("PYBBIL");
        struct Row {
            const char *compte, *date, *four;
        } rows[] = {
            {"000001", "2023/01/15", "0000000012"},
            {"000002", "2023/02/01", "0000000012"},
            {"000003", "2023/02/10", "0000000013"},
        };
        for (const Row &r : rows) {
            pyb->append();
            pyb->setValue(QStringLiteral("PCOMPTE"), QString::fromLatin1(r.compte));
            pyb->setValue(QStringLiteral("PDATE"), QString::fromLatin1(r.date));
            pyb->setValue(QStringLiteral("PFOUR"), QString::fromLatin1(r.four));
            pyb->post();
        }
    }
    auto pyb = open("PYBBIL");
    // Supplier only: the first of its payables in date order.
    ASSERT_TRUE(pyb->findKey({QStringLiteral("0000000012")}));
    EXPECT_EQ(pyb->text(QStringLiteral("PCOMPTE")), QStringLiteral("000001"));
    // A value longer than its field is refused: cut, it would find supplier 12.
    EXPECT_THROW(pyb->findKey({QStringLiteral("00000000123")}), UserError);
    // A shorter value is the whole field, blank-padded: not a prefix search.
    EXPECT_FALSE(pyb->findKey({QStringLiteral("000000001")}));
    // Past the last key: at the end, nothing found.
    EXPECT_FALSE(pyb->findNearest({QStringLiteral("9999999999")}));
    EXPECT_TRUE(pyb->eof());
    EXPECT_TRUE(pyb->findNearest({QStringLiteral("0000000012"), QStringLiteral("2023/01/20")})
                || !pyb->eof());
    EXPECT_EQ(pyb->text(QStringLiteral("PCOMPTE")), QStringLiteral("000002"));
    EXPECT_THROW(pyb->findKey({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
                 UserError);
}

TEST_F(AvaEdgeTest, RangeThenEditOutOfItAndDuplicateKeysPost)
{
    {
        auto pyb = open("PYBBIL");
        for (int i = 1; i <= 6; ++i) {
            pyb->append();
            pyb->setValue(QStringLiteral("PCOMPTE"), QStringLiteral("00000%1").arg(i));
            pyb->setValue(QStringLiteral("PDATE"), QStringLiteral("2023/01/01"));
            pyb->setValue(QStringLiteral("PFOUR"), i <= 4 ? QStringLiteral("A") : QStringLiteral("B"));
            pyb->post();
            // Duplicate keys: the table stands on the record just written.
            EXPECT_EQ(pyb->recno(), quint32(i));
            EXPECT_EQ(pyb->text(QStringLiteral("PCOMPTE")), QStringLiteral("00000%1").arg(i));
        }
        pyb->setRange({QStringLiteral("A")}, {QStringLiteral("A")});
        ASSERT_TRUE(pyb->next());
        ASSERT_EQ(pyb->recno(), 2u);
        // Moved out of the range: the table still stands on it, the range then
        // shows the three that are left.
        pyb->edit();
        pyb->setValue(QStringLiteral("PFOUR"), QStringLiteral("C"));
        pyb->post();
        EXPECT_EQ(pyb->recno(), 2u);
        EXPECT_EQ(pyb->text(QStringLiteral("PFOUR")), QStringLiteral("C"));
        EXPECT_EQ(column(*pyb, "PCOMPTE"),
                  (QStringList{QStringLiteral("000001"), QStringLiteral("000003"),
                               QStringLiteral("000004")}));
        // A filter hiding the record just edited.
        pyb->cancelRange();
        pyb->setFilter(QStringLiteral("PFOUR = \"B\""));
        ASSERT_TRUE(pyb->first());
        pyb->edit();
        pyb->setValue(QStringLiteral("PFOUR"), QStringLiteral("D"));
        pyb->post();
        EXPECT_EQ(pyb->text(QStringLiteral("PFOUR")), QStringLiteral("D"));
        EXPECT_EQ(column(*pyb, "PCOMPTE"), (QStringList{QStringLiteral("000006")}));
    }
    expectConsistent("PYBBIL");
}

// Two objects on the same files, as when the accounting package has the table
// open too: every write of one must be seen by the other and none lost.
TEST_F(AvaEdgeTest, TwoObjectsOnOneTableLoseNothing)
{
    auto a = open("EMPLOY");
    auto b = open("EMPLOY");
    // b reads its pages first, so it has them in memory.
    EXPECT_FALSE(b->first());
    for (int i = 1; i <= 400; ++i)
        addEmployee(*a, num4(i), QStringLiteral("Nom%1").arg(i, 4, 10, QLatin1Char('0')));
    b->setOrder(QStringLiteral("EPNUM"));
    EXPECT_TRUE(b->findKey({num4(250)}));
    // b writes next: it must not undo what a wrote.
    for (int i = 401; i <= 800; ++i)
        addEmployee(*b, num4(i), QStringLiteral("Nom%1").arg(i, 4, 10, QLatin1Char('0')));
    a->setOrder(QStringLiteral("EPNUM"));
    EXPECT_TRUE(a->findKey({num4(700)}));
    addEmployee(*a, num4(801), QStringLiteral("Dernier"));
    EXPECT_EQ(column(*b, "EPNUM").size(), 801);
    EXPECT_EQ(column(*a, "EPNUM").size(), 801);
    a.reset();
    b.reset();
    expectConsistent("EMPLOY");
    auto c = open("EMPLOY");
    c->setOrder(QStringLiteral("EPNUM"));
    EXPECT_EQ(column(*c, "EPNUM").size(), 801);
    c->setOrder(QStringLiteral("EPNOM"));
    EXPECT_EQ(column(*c, "EPNUM").size(), 801);
}

// A key edited by one object while the other stands in the same order.
TEST_F(AvaEdgeTest, TwoObjectsEditAndRead)
{
    auto a = open("EMPLOY");
    for (int i = 1; i <= 5; ++i)
        addEmployee(*a, num4(i), QStringLiteral("Nom%1").arg(i));
    auto b = open("EMPLOY");
    b->setOrder(QStringLiteral("EPNUM"));
    ASSERT_TRUE(b->findKey({num4(3)}));
    a->setOrder(QStringLiteral("EPNUM"));
    ASSERT_TRUE(a->findKey({num4(3)}));
    a->edit();
    a->setValue(QStringLiteral("EPNUM"), QStringLiteral("0099"));
    a->post();
    EXPECT_FALSE(b->findKey({num4(3)}));
    EXPECT_TRUE(b->findKey({QStringLiteral("0099")}));
    EXPECT_EQ(column(*b, "EPNUM"), (QStringList{num4(1), num4(2), num4(4), num4(5),
                                                QStringLiteral("0099")}));
    a.reset();
    b.reset();
    expectConsistent("EMPLOY");
}

TEST_F(AvaEdgeTest, FolderSqlSeesEveryChangeOfTheFile)
{
    auto employ = open("EMPLOY");
    addEmployee(*employ, QStringLiteral("0001"), QStringLiteral("Avant"));
    FolderSql sql(folder_);
    {
        QSqlQuery q = sql.select(QStringLiteral("SELECT EPNOM FROM employ WHERE EPNUM = ?"),
                                 {QStringLiteral("0001")});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Avant"));
    }
    // Same size, at once: an edit in place.
    employ->edit();
    employ->setValue(QStringLiteral("EPNOM"), QStringLiteral("Après"));
    employ->post();
    {
        QSqlQuery q = sql.select(QStringLiteral("SELECT EPNOM FROM EMPLOY WHERE EPNUM = ?"),
                                 {QStringLiteral("0001")});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Après"));
    }
    // A file system keeping coarse times (FAT, shares): an edit in place may leave
    // both the size and the time as they were.
    const QString file = findFileNoCase(folder_, QStringLiteral("EMPLOY.DBF"));
    const QDateTime before = QFileInfo(file).lastModified();
    employ->edit();
    employ->setValue(QStringLiteral("EPNOM"), QStringLiteral("Encore"));
    employ->post();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(before, QFileDevice::FileModificationTime));
    }
    {
        QSqlQuery q = sql.select(QStringLiteral("SELECT EPNOM FROM EMPLOY"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Encore"));
    }
    // A subquery, and a comma join naming a second table.
    {
        QSqlQuery q = sql.select(QStringLiteral(
            "SELECT COUNT(*) FROM (SELECT EPNUM FROM Employ WHERE EPNOM <> ?)"),
                                 {QStringLiteral("x")});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    {
        QSqlQuery q = sql.select(QStringLiteral(
            "WITH noms(n) AS (SELECT EPNOM FROM EMPLOY) SELECT n FROM noms WHERE n = ?"),
                                 {QStringLiteral("Encore")});
        ASSERT_TRUE(q.next());
    }
    {
        QSqlQuery q = sql.select(QStringLiteral("SELECT COUNT(*) FROM EMPLOY e, CONTRA c"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
    }
}

// A query still open while the file changes: the next statement sees the change,
// the open one keeps the rows it had.
TEST_F(AvaEdgeTest, FolderSqlReloadsUnderAnOpenQuery)
{
    auto employ = open("EMPLOY");
    addEmployee(*employ, QStringLiteral("0001"), QStringLiteral("Un"));
    addEmployee(*employ, QStringLiteral("0002"), QStringLiteral("Deux"));
    FolderSql sql(folder_);
    QSqlQuery open1 = sql.select(QStringLiteral("SELECT EPNOM FROM EMPLOY ORDER BY EPNUM"));
    ASSERT_TRUE(open1.next());
    addEmployee(*employ, QStringLiteral("0003"), QStringLiteral("Trois"));
    QSqlQuery q = sql.select(QStringLiteral("SELECT COUNT(*) FROM EMPLOY"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    ASSERT_TRUE(open1.next());
    EXPECT_EQ(open1.value(0).toString(), QStringLiteral("Deux"));
    EXPECT_FALSE(open1.next());
}

// One object deletes (the delete flag, no key changes), the other then writes; the
// first goes on reading and writing.
TEST_F(AvaEdgeTest, TwoObjectsDeleteThenWrite)
{
    auto a = open("EMPLOY");
    for (int i = 1; i <= 3; ++i)
        addEmployee(*a, num4(i), QStringLiteral("Nom%1").arg(i));
    auto b = open("EMPLOY");
    b->setOrder(QStringLiteral("EPNUM"));
    ASSERT_TRUE(b->findKey({num4(2)}));
    b->dbf().setDeleted(true);
    addEmployee(*a, num4(4), QStringLiteral("Nom4"));
    EXPECT_EQ(column(*b, "EPNUM"), (QStringList{num4(1), num4(3), num4(4)}));
    addEmployee(*b, num4(5), QStringLiteral("Nom5"));
    EXPECT_EQ(column(*a, "EPNUM").size(), 4);
    a.reset();
    b.reset();
    expectConsistent("EMPLOY");
}

// A reader half-way through an order while another object splits its pages: it
// goes on from where it stood, in order, and sees the keys added after it.
TEST_F(AvaEdgeTest, ReaderStepsOnWhileAnotherWriterSplitsPages)
{
    auto writer = open("EMPLOY");
    for (int i = 2; i <= 200; i += 2)
        addEmployee(*writer, num4(i), QStringLiteral("Pair"));
    auto reader = AvaTable::open(folder_, QStringLiteral("EMPLOY"), true);
    reader->setOrder(QStringLiteral("EPNUM"));
    ASSERT_TRUE(reader->first());
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(reader->next());
    ASSERT_EQ(reader->text(QStringLiteral("EPNUM")), num4(22));
    for (int i = 1; i <= 199; i += 2)
        addEmployee(*writer, num4(i), QStringLiteral("Impair, un nom assez long"));
    QStringList seen;
    while (reader->next())
        seen << reader->text(QStringLiteral("EPNUM"));
    QStringList expected;
    for (int i = 23; i <= 200; ++i)
        expected << num4(i);
    EXPECT_EQ(seen, expected);
}

// A range on the leading field of an ANSI tag, where the names differ only by accents.
TEST_F(AvaEdgeTest, RangeOnAccentedLeadingField)
{
    {
        auto employ = open("EMPLOY");
        addEmployee(*employ, QStringLiteral("0001"), QStringLiteral("Éthier"), QStringLiteral("Ça"));
        addEmployee(*employ, QStringLiteral("0002"), QStringLiteral("Ethier"), QStringLiteral("Luc"));
        addEmployee(*employ, QStringLiteral("0003"), QStringLiteral("Éthier"), QStringLiteral("Zoé"));
        addEmployee(*employ, QStringLiteral("0004"), QStringLiteral("Ethier"), QStringLiteral("Marc"));
        addEmployee(*employ, QStringLiteral("0005"), QStringLiteral("Fortin"));
    }
    auto employ = open("EMPLOY");
    employ->setRange({QStringLiteral("ethier")}, {QStringLiteral("ethier")});
    QStringList nums;
    for (bool ok = !employ->eof(); ok; ok = employ->next())
        nums << employ->text(QStringLiteral("EPNUM"));
    EXPECT_EQ(nums, (QStringList{QStringLiteral("0002"), QStringLiteral("0004")}));
    nums.clear();
    for (bool ok = employ->last(); ok; ok = employ->prior())
        nums << employ->text(QStringLiteral("EPNUM"));
    EXPECT_EQ(nums, (QStringList{QStringLiteral("0004"), QStringLiteral("0002")}));
    // Accented bounds take the accented names only.
    employ->setRange({QStringLiteral("éthier")}, {QStringLiteral("éthier")});
    nums.clear();
    for (bool ok = employ->first(); ok; ok = employ->next())
        nums << employ->text(QStringLiteral("EPNUM"));
    EXPECT_EQ(nums, (QStringList{QStringLiteral("0001"), QStringLiteral("0003")}));
}

// A field outside every key, changed by another object between two steps in an
// order: the next step reads the new value, not the one read ahead.
TEST_F(AvaEdgeTest, StepAfterAnotherObjectsEditReadsTheNewValue)
{
    auto a = open("EMPLOY");
    for (int i = 1; i <= 3; ++i)
        addEmployee(*a, num4(i), QStringLiteral("Nom%1").arg(i));
    auto b = AvaTable::open(folder_, QStringLiteral("EMPLOY"), true);
    b->setOrder(QStringLiteral("EPNUM"));
    ASSERT_TRUE(b->first());
    a->goTo(2);
    a->edit();
    a->setValue(QStringLiteral("EADR"), QStringLiteral("12, rue Principale"));
    a->post();
    ASSERT_TRUE(b->next());
    EXPECT_EQ(b->text(QStringLiteral("EADR")), QStringLiteral("12, rue Principale"));
}
