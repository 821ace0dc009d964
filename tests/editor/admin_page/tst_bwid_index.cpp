// The pages' index of their lists by bwid: the first entry of a bwid is found,
// an empty bwid never, and a list changed under the index never yields
// another record's place.
#include <QtTest>

#include "bw_bwid_index.h"

namespace
{
// The index is handed whole entries and no separate key, so it relies on the bwid member; number
// tells apart entries that share a bwid and shows whether one was replaced.
struct entry
{
    QString bwid;
    int number = 0;
};

// Numbers each entry by its position, keeping repeats and empty bwids in the list, so places here
// equal places in the given strings.
QList<entry> list_of(const QStringList& bwids)
{
    QList<entry> list;
    for (int i = 0; i < bwids.size(); ++i)
        list.append({bwids.at(i), i});
    return list;
}
} // namespace

class tst_bwid_index : public QObject
{
    Q_OBJECT

private slots:
    void find_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<int>("found");
        // Places run from 0: c-1 stands at 0 and 5, c-2 at 1 and 3, the empty bwid at 2 and c-10
        // at 4.
        const QStringList listed{"c-1", "c-2", "", "c-2", "c-10", "c-1"};
        QTest::newRow("a listed bwid") << listed << "c-10" << 4;
        QTest::newRow("a repeated bwid: its first place") << listed << "c-2" << 1;
        QTest::newRow("the first of a repeat at the top") << listed << "c-1" << 0;
        QTest::newRow("an empty bwid is never found") << listed << "" << -1;
        QTest::newRow("an unlisted bwid") << listed << "c-3" << -1;
        // The bwid sought ends in a space, so the match has to be exact, with nothing trimmed.
        QTest::newRow("a bwid that begins another") << listed << "c-1 " << -1;
        QTest::newRow("an empty list") << QStringList{} << "c-1" << -1;
    }

    void find()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, bwid);
        QFETCH(int, found);
        const QList<entry> list = list_of(listed);
        bw_bwid_index<entry> index;
        QCOMPARE(index.find(list, bwid), -1); // never built
        index.rebuild(list);
        QCOMPARE(index.find(list, bwid), found);
        // Covered counts list entries, not distinct bwids: the six listed above give 6, although
        // only three can be found.
        QCOMPARE(index.covered(), list.size());
        index.clear();
        QCOMPARE(index.find(list, bwid), -1);
        QCOMPARE(index.covered(), 0);
    }

    void thousands_grow_and_all_are_found()
    {
        QList<entry> list;
        bw_bwid_index<entry> index;
        // No rebuild comes between the puts, so each must update list and index together.
        for (int i = 0; i < 5000; ++i)
            index.put(list, {QStringLiteral("c-%1").arg(i), i});
        QCOMPARE(list.size(), 5000);
        QCOMPARE(index.covered(), 5000);
        for (int i = 0; i < 5000; ++i)
            QCOMPARE(index.find(list, QStringLiteral("c-%1").arg(i)), i);
        index.rebuild(list);
        for (int i = 0; i < 5000; i += 7)
            QCOMPARE(index.find(list, QStringLiteral("c-%1").arg(i)), i);
        QCOMPARE(index.find(list, QStringLiteral("c-5000")), -1);
    }

    void put_replaces_a_listed_bwid_and_appends_a_new_one()
    {
        QList<entry> list = list_of({"c-1", "c-2"});
        bw_bwid_index<entry> index;
        index.rebuild(list);
        index.put(list, {QStringLiteral("c-2"), 20});
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).number, 20);
        index.put(list, {QStringLiteral("c-3"), 30});
        QCOMPARE(list.size(), 3);
        QCOMPARE(index.find(list, QStringLiteral("c-3")), 2);
        // An entry without a bwid can replace nothing, so it is appended and counted but stays
        // unfindable.
        index.put(list, {QString(), 40});
        QCOMPARE(list.size(), 4);
        QCOMPARE(index.covered(), 4);
        QCOMPARE(index.find(list, QString()), -1);
    }

    void a_list_changed_under_the_index_gives_no_other_place()
    {
        QVector<entry> list;
        for (const char* bwid : {"c-1", "c-2", "c-3"})
            list.append({QString::fromLatin1(bwid), 0});
        bw_bwid_index<entry, QVector<entry>> index;
        index.rebuild(list);
        list.removeFirst();
        // c-2 and c-3 moved up, c-3's old place is gone: each is found where
        // it stands or not at all, and the count tells the list moved.
        for (const char* bwid : {"c-1", "c-2", "c-3"})
        {
            const int at = index.find(list, QString::fromLatin1(bwid));
            // The index remembers 1 for c-2 and 2 for c-3. Place 1 now holds c-3 and place 2 is
            // past the end, so a remembered place needs checking against the list before it is
            // returned.
            QVERIFY(at == -1 || list.at(at).bwid == QLatin1String(bwid));
        }
        // Three entries were indexed and two remain, which is how a caller can notice that a
        // rebuild is due.
        QVERIFY(index.covered() != list.size());
        index.rebuild(list);
        QCOMPARE(index.find(list, QStringLiteral("c-3")), 1);
        QCOMPARE(index.find(list, QStringLiteral("c-1")), -1);
    }
};

QTEST_GUILESS_MAIN(tst_bwid_index)
#include "tst_bwid_index.moc"
