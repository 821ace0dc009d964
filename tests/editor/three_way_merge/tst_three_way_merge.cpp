/*
 * Checks the functions that bring two people's edits of one stored value together, working on
 * plain strings. The base is the value both started from, edited is this person's version and
 * pushed is the colleague's; a difference from the base is what marks a change. merge_value takes
 * texts, lists and blocks of elements and reports whether the merge succeeded, while merge_list
 * handles rows alone and reports a clash of order. base_after_merge and rebase_toggled_rows work
 * out the base for later comparisons, lacks_change asks whether a value carries a given change,
 * and read_list decides what counts as a list.
 */
#include "bw_three_way_merge.h"

#include <QtTest>

namespace
{
// The rules of the administration pages: "Every organization" stands alone.
const bw_three_way_merge::list_rules page_rules{{QStringLiteral("any_account")}};

// Rows of one-letter elements, "a,b" as "<g>a</g><g>b</g>".
QString rows(const char* ids, const char* tag = "g")
{
    // Expected lists are built by the library's own list_text, so the tables using this helper
    // check ids, order and tag rather than the markup itself. read_list_data writes its markup out
    // by hand.
    return bw_three_way_merge::list_text(QLatin1String(tag), QString::fromLatin1(ids).split(QLatin1Char(','),
                                                                                            Qt::SkipEmptyParts));
}
} // namespace

class tst_three_way_merge : public QObject
{
    Q_OBJECT

private slots:
    void merge_value_data();
    void merge_value();
    void merge_list_data();
    void merge_list();
    void base_after_merge_data();
    void base_after_merge();
    void rebase_toggled_rows_data();
    void rebase_toggled_rows();
    void lacks_change_data();
    void lacks_change();
    void read_list_data();
    void read_list();
};

// The three input columns come in the order base, edited, pushed. Where merged is false, the
// expected result is the edited value unchanged.
void tst_three_way_merge::merge_value_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("pushed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("merged");

    const QString name = QStringLiteral("name");
    const QString groups = QStringLiteral("user_groups");
    const QString days = QStringLiteral("availability");

    // Text: one side's change arrives; both changing it apart keeps this person's.
    QTest::newRow("neither changed: it stays") << name << "Alpha" << "Alpha" << "Alpha" << "Alpha" << true;
    QTest::newRow("this person changed it: theirs arrives") << name << "Alpha" << "Beta" << "Alpha" << "Beta" << true;
    QTest::newRow("the colleague changed it: theirs arrives") << name << "Alpha" << "Alpha" << "Gamma" << "Gamma" << true;
    QTest::newRow("both made one change") << name << "Alpha" << "Beta" << "Beta" << "Beta" << true;
    QTest::newRow("both changed a text apart: not merged") << name << "Alpha" << "Beta" << "Gamma" << "Beta" << false;
    // The edited text differs from the base only by a missing line break, so it counts as
    // untouched and the pushed text arrives whole, with its own line break.
    QTest::newRow("line breaks are no change")
        << days << "<mon>1</mon>\n<tue>0</tue>" << "<mon>1</mon><tue>0</tue>" << "<mon>1</mon>\n<tue>1</tue>"
        << "<mon>1</mon>\n<tue>1</tue>" << true;
    // A text and a block have no elements in common to compare, so two differing changes cannot be
    // combined.
    QTest::newRow("text against a block: not merged") << name << "x" << "<mon>1</mon>" << "y" << "<mon>1</mon>" << false;

    // Lists, row by row: no row lost, none doubled.
    QTest::newRow("list: each adds a row") << groups << rows("a") << rows("a,b") << rows("a,c") << rows("a,c,b") << true;
    // Row b is new on both sides but written once. The pushed addition y comes before the edited
    // addition x, just as c comes before b in the case above.
    QTest::newRow("list: a row both added is there once")
        << groups << rows("a") << rows("a,b,x") << rows("a,b,y") << rows("a,b,y,x") << true;
    // Row b is in the base but not in edited, so it was removed; c is not in the base, so it was
    // added. Comparing edited and pushed alone could not tell these apart.
    QTest::newRow("list: one removes a row, the other adds one")
        << groups << rows("a,b") << rows("a") << rows("a,b,c") << rows("a,c") << true;
    // Edited still holds b, but so does the base. Its absence from pushed is therefore a removal,
    // and only d counts as this person's addition.
    QTest::newRow("list: a row the colleague removed stays out")
        << groups << rows("a,b,c") << rows("a,b,c,d") << rows("a,c") << rows("a,c,d") << true;
    QTest::newRow("list: both remove rows") << groups << rows("a,b,c") << rows("a") << rows("a,b") << rows("a") << true;
    // With an empty base each row is an addition, and the pushed one goes first.
    QTest::newRow("list: from none") << groups << QString() << rows("a") << rows("b") << rows("b,a") << true;
    // Only edited changed the order of the shared rows, so c,b,a stands. The new x follows b in
    // pushed and is therefore placed after b here.
    QTest::newRow("list: this person's reorder holds, the colleague's row after its neighbour")
        << groups << rows("a,b,c") << rows("c,b,a") << rows("a,b,x,c") << rows("c,b,x,a") << true;
    QTest::newRow("list: the colleague's reorder arrives with this person's row")
        << groups << rows("a,b,c") << rows("a,b,c,d") << rows("c,b,a") << rows("c,b,a,d") << true;
    // The order is compared over the rows both sides share: c,b,a is the same on each, and the
    // extra d does not make it a clash.
    QTest::newRow("list: both reorder alike") << groups << rows("a,b,c") << rows("c,b,a,d") << rows("c,b,a")
                                              << rows("c,b,a,d") << true;
    // Both orders differ from the base and from each other, so there is no single order to take.
    QTest::newRow("list: both reorder apart: this person's order, not merged")
        << groups << rows("a,b,c") << rows("c,b,a") << rows("b,a,c") << rows("c,b,a") << false;
    // Under this key the value is ids with commas rather than elements, but the same row rules
    // hold: r1 was removed by pushed and r3 added by edited.
    QTest::newRow("list of commas") << "pass_rules.rule_list" << "r1,r2" << "r1,r2,r3" << "r2" << "r2,r3" << true;
    // Merging row by row would put ac-2 beside any_account, which page_rules forbids. The edited
    // value is kept and reported as not merged.
    QTest::newRow("list: every organization stands alone: not merged")
        << "account_id" << rows("ac-1", "a") << rows("any_account", "a") << rows("ac-1,ac-2", "a")
        << rows("any_account", "a") << false;
    // Edited equals the base here, so the lone row is simply the colleague's change and there is
    // nothing to clash with.
    QTest::newRow("list: every organization alone from the colleague")
        << "account_id" << rows("ac-1", "a") << rows("ac-1", "a") << rows("any_account", "a") << rows("any_account", "a")
        << true;

    // Blocks, element by element.
    QTest::newRow("block: each changes another element")
        << days << "<mon>1</mon><tue>0</tue>" << "<mon>0</mon><tue>0</tue>" << "<mon>1</mon><tue>1</tue>"
        << "<mon>0</mon><tue>1</tue>" << true;
    // An element changed to 2 on one side and 3 on the other has no common outcome, so the block
    // is refused.
    QTest::newRow("block: both change one element apart: not merged")
        << days << "<mon>1</mon>" << "<mon>2</mon>" << "<mon>3</mon>" << "<mon>2</mon>" << false;
    QTest::newRow("block: an element this person added")
        << days << "<mon>1</mon>" << "<mon>1</mon><tue>1</tue>" << "<mon>0</mon>" << "<mon>0</mon><tue>1</tue>" << true;
    // The pushed tue still equals the base, so removing it overrides no change of the colleague's;
    // the pushed change to mon is taken as well.
    QTest::newRow("block: an element taken out that the other left stays out")
        << days << "<mon>1</mon><tue>1</tue>" << "<mon>1</mon>" << "<mon>0</mon><tue>1</tue>" << "<mon>0</mon>" << true;
    // Here tue was removed on one side and changed on the other. One such clash refuses the whole
    // block: the result keeps mon at 1, although the pushed 0 could have been taken by itself.
    QTest::newRow("block: an element taken out that the other changed: not merged")
        << days << "<mon>1</mon><tue>1</tue>" << "<mon>1</mon>" << "<mon>0</mon><tue>0</tue>" << "<mon>1</mon>" << false;
    // The inner cat_list is merged as a list, giving k1,k3,k2, and the elements for k3 and k2
    // follow in that same order.
    QTest::newRow("block: a list of commas inside, and the rows of each")
        << "bwcats" << "<cat_list>k1</cat_list><k1>A</k1>" << "<cat_list>k1,k2</cat_list><k1>A</k1><k2>B</k2>"
        << "<cat_list>k1,k3</cat_list><k1>A</k1><k3>C</k3>"
        << "<cat_list>k1,k3,k2</cat_list><k1>A</k1><k3>C</k3><k2>B</k2>" << true;
    // A clash of order in a nested list makes the whole block count as not merged.
    QTest::newRow("block: a list inside that both reorder apart: not merged")
        << "bwcats" << "<cat_list>k1,k2,k3</cat_list>" << "<cat_list>k3,k2,k1</cat_list>"
        << "<cat_list>k2,k1,k3</cat_list>" << "<cat_list>k3,k2,k1</cat_list>" << false;
}

void tst_three_way_merge::merge_value()
{
    QFETCH(QString, key);
    QFETCH(QString, base);
    QFETCH(QString, edited);
    QFETCH(QString, pushed);
    QFETCH(QString, result);
    QFETCH(bool, merged);

    // The flag starts as the opposite of what is expected, so the case fails if merge_value leaves
    // it unwritten.
    bool both = !merged;
    QCOMPARE(bw_three_way_merge::merge_value(key, base, edited, pushed, both, page_rules), result);
    QCOMPARE(both, merged);
}

// When both sides reorder differently, the expected list has the pushed order: base a,b,c, edited
// c,b,a and pushed b,a,c give b,a,c with the conflict flag set. For the same three values
// merge_value returns the edited c,b,a.
void tst_three_way_merge::merge_list_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("pushed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("conflict");

    // A list merge never refuses: it keeps this person's order and tells.
    QTest::newRow("both reorder apart") << rows("a,b,c") << rows("c,b,a") << rows("b,a,c") << rows("b,a,c") << true;
    QTest::newRow("both reorder alike") << rows("a,b,c") << rows("c,a,b") << rows("c,a,b,d") << rows("c,a,b,d") << false;
    // Pushed dropped a and edited added c. Neither moved a shared row, so the flag stays false.
    QTest::newRow("neither reorders") << rows("a,b") << rows("a,b,c") << rows("b") << rows("b,c") << false;
    // Lists are treated as sets of ids with an order, so the repeated b in edited yields one row.
    QTest::newRow("one row twice in the edit is written once")
        << rows("a") << rows("a,b,b") << rows("a,c") << rows("a,c,b") << false;
    // The base uses the element a and both versions use g; the merged rows are written with the
    // base's element.
    QTest::newRow("rows of an element named apart take the base's")
        << rows("a", "a") << rows("a,b", "g") << rows("a,c", "g") << rows("a,c,b", "a") << false;
}

void tst_three_way_merge::merge_list()
{
    QFETCH(QString, base);
    QFETCH(QString, edited);
    QFETCH(QString, pushed);
    QFETCH(QString, result);
    QFETCH(bool, conflict);

    // Starts inverted so that merge_list has to write through the pointer in each case.
    bool reordered = !conflict;
    QCOMPARE(bw_three_way_merge::merge_list(QStringLiteral("user_groups"), base, edited, pushed, &reordered), result);
    QCOMPARE(reordered, conflict);
}

// The new base must be such that comparing the edited value with it still shows this person's own
// additions and removals, while the colleague's changes no longer appear as differences to be
// made.
void tst_three_way_merge::base_after_merge_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("pushed");
    QTest::addColumn<QString>("result");

    const QString groups = QStringLiteral("user_groups");
    QTest::newRow("not a list: the pushed value") << "name" << "A" << "B" << "C" << "C";
    // Pushed already contains b, but b is left out of the new base. Otherwise the edited b would
    // no longer look like an addition.
    QTest::newRow("a row both added stays this person's addition")
        << groups << rows("a") << rows("a,b") << rows("a,b,c") << rows("a,c");
    // Row b is gone from both versions, yet it is put back into the base between a and c, so that
    // its absence from edited still reads as a removal.
    QTest::newRow("a row both removed stays this person's removal, where it stood")
        << groups << rows("a,b,c") << rows("a,c") << rows("a,c,d") << rows("a,b,c,d");
    QTest::newRow("rows only the colleague changed are the new base")
        << groups << rows("a,b") << rows("a,b") << rows("b,c") << rows("b,c");
}

void tst_three_way_merge::base_after_merge()
{
    QFETCH(QString, key);
    QFETCH(QString, base);
    QFETCH(QString, edited);
    QFETCH(QString, pushed);
    QFETCH(QString, result);

    QCOMPARE(bw_three_way_merge::base_after_merge(key, base, edited, pushed), result);
}

// The rows that differ between before and after are the toggled ones. For these the base takes the
// state found in held: present there means present in the base, absent there means absent. Other
// rows keep the base as it was.
void tst_three_way_merge::rebase_toggled_rows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("result");

    const QString groups = QStringLiteral("user_groups");
    // Row x was unticked and held has it, so it enters the base after a, its neighbour in held.
    // Measured against a,x,b, the missing x now counts as a removal. Row b was not toggled and
    // stays.
    QTest::newRow("a row both added, unticked: in the base after its row on the server")
        << groups << rows("a,b") << rows("a,x") << rows("a") << rows("a,x") << rows("a,x,b");
    // Row y was ticked but held lacks it, so it leaves the base and counts as an addition from
    // then on.
    QTest::newRow("a row ticked that the server lacks leaves the base")
        << groups << rows("a,y") << rows("a") << rows("a,y") << rows("a") << rows("a");
    // Before and after are equal, so nothing was toggled; the c in held does not reach the base.
    QTest::newRow("rows left as they were keep the base") << groups << rows("a,b") << rows("a,c") << rows("a,c")
                                                         << rows("a,b,c") << rows("a,b");
    QTest::newRow("not a list: the base") << "name" << "x" << "y" << "z" << "w" << "x";
}

void tst_three_way_merge::rebase_toggled_rows()
{
    QFETCH(QString, key);
    QFETCH(QString, base);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, held);
    QFETCH(QString, result);

    QCOMPARE(bw_three_way_merge::rebase_toggled_rows(key, base, before, after, held), result);
}

// The question is whether other is missing the step from base to changed, not whether the two
// values are equal.
void tst_three_way_merge::lacks_change_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("base_known");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("lacks");

    const QString groups = QStringLiteral("user_groups");
    QTest::newRow("the same value carries it") << "name" << "A" << true << "B" << "B" << false;
    QTest::newRow("the same but for line breaks") << "name" << "A" << true << "<x>B</x>\n" << "<x>B</x>" << false;
    // Without a known base nothing can show that changed was left as it was, so a differing value
    // counts as lacking the change.
    QTest::newRow("another value, the base unknown") << "name" << QString() << false << "B" << "C" << true;
    QTest::newRow("another value over a change") << "name" << "A" << true << "B" << "C" << true;
    // Changed equals the base, so there is no step to miss, even though other holds C.
    QTest::newRow("no change to carry") << "name" << "A" << true << "A" << "C" << false;
    // Only the added b matters for a list; its position and the extra c are ignored.
    QTest::newRow("list: the row added is there, other rows moved")
        << groups << rows("a") << true << rows("a,b") << rows("b,a,c") << false;
    QTest::newRow("list: the row added is missing") << groups << rows("a") << true << rows("a,b") << rows("a,c") << true;
    // The change was the removal of b, and other contains b again, so the change is missing there.
    QTest::newRow("list: the row removed is back") << groups << rows("a,b") << true << rows("a") << rows("a,b,c")
                                                   << true;
}

void tst_three_way_merge::lacks_change()
{
    QFETCH(QString, key);
    QFETCH(QString, base);
    QFETCH(bool, base_known);
    QFETCH(QString, changed);
    QFETCH(QString, other);
    QFETCH(bool, lacks);

    QCOMPARE(bw_three_way_merge::lacks_change(key, base, base_known, changed, other), lacks);
}

// The form of a list depends on both key and value: some keys hold ids with commas, others hold
// rows of a one-letter element. The tag stays empty for the comma form.
void tst_three_way_merge::read_list_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("list");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("tag");

    QTest::newRow("rows of one letter") << "user_groups" << "<g>a</g><g>b</g>" << true << QStringList{"a", "b"} << "g";
    QTest::newRow("rows set into a block on lines") << "user_groups" << "<g>a</g>\n<g>b</g>\n" << true
                                                    << QStringList{"a", "b"} << "g";
    // A mixed block is refused, but the outputs already hold the rows read up to the mismatch.
    // Callers must therefore look at the return value before using ids or tag.
    QTest::newRow("rows of two letters") << "user_groups" << "<g>a</g><h>b</h>" << false << QStringList{"a"} << "g";
    // The part after the dot is enough to select the comma form, and the empty entry between the
    // two commas is skipped.
    QTest::newRow("commas, under a dotted key") << "bwcats.cat_list" << "k1,,k2" << true << QStringList{"k1", "k2"}
                                                << "";
    // For a comma key an empty value is a valid list of no ids, whereas the empty user_groups
    // value below has no row to be recognised by.
    QTest::newRow("commas, a results list") << "s_list" << "" << true << QStringList() << "";
    QTest::newRow("text") << "name" << "Alpha" << false << QStringList() << "";
    QTest::newRow("nothing") << "user_groups" << "" << false << QStringList() << "";
    // Only one-letter elements count as list rows; longer names such as mon belong to blocks.
    QTest::newRow("an element of a longer name") << "availability" << "<mon>1</mon>" << false << QStringList() << "";
    QTest::newRow("a row holding an element") << "user_groups" << "<g><b>x</b></g>" << false << QStringList() << "";
}

void tst_three_way_merge::read_list()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, list);
    QFETCH(QStringList, ids);
    QFETCH(QString, tag);

    QStringList read;
    QString element;
    QCOMPARE(bw_three_way_merge::read_list(key, value, read, element), list);
    QCOMPARE(read, ids);
    QCOMPARE(element, tag);
    // The two functions differ on empty values: read_list returns false for an empty user_groups,
    // while is_list returns true, so a list without rows is still treated as one.
    QCOMPARE(bw_three_way_merge::is_list(key, value), list || value.isEmpty());
}

// No application object is created, so the functions tested here have to work without one.
QTEST_APPLESS_MAIN(tst_three_way_merge)
#include "tst_three_way_merge.moc"
