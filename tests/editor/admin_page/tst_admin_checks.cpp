/*
 * Checks the helpers shared by the administration pages on plain strings and records, with no page
 * built: who passes an account filter, which free text is accepted, how a list entry is read from
 * a record, and what text stands for a group's accounts. The slots work in pairs: one ending in
 * _data adds rows, and QtTest runs the slot of the same name once for each row. QFETCH reads a
 * column by name and type, so both must agree between the two slots. Runs share no state, since
 * what they use is built inside them.
 */
#include <QtTest>

#include "bw_account_filter.h"
#include "bw_free_text.h"
#include "content_entry.h"
#include "user_group_entry.h"

// What every administration page shares besides the frame: the account
// filter, the free-text check and the list entries.
class tst_admin_checks : public QObject
{
    Q_OBJECT

private slots:
    void account_filter_data()
    {
        QTest::addColumn<QString>("form");      // "list", "account" or "field"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("empty_matches_all");
        QTest::addColumn<bool>("passes");
        QTest::newRow("own account in the list") << "list" << "<a>ac-1</a><a>ac-2</a>" << "ac-2" << false << true;
        // Ids are compared as whole entries: ac-1 is the start of ac-12, so a search for the bare
        // text would let this user in.
        QTest::newRow("an id that begins with the user's does not pass")
            << "list" << "<a>ac-12</a>" << "ac-1" << false << false;
        QTest::newRow("an id inside another element does not pass")
            << "list" << "<a>ac-9</a>" << "9" << false << false;
        QTest::newRow("any_account passes everyone") << "list" << "<a>any_account</a>" << "ac-1" << false << true;
        QTest::newRow("empty id sees only any_account") << "list" << "<a>ac-1</a>" << "" << false << false;
        QTest::newRow("empty id with any_account") << "list" << "<a>any_account</a>" << "" << false << true;
        QTest::newRow("empty id matching all") << "list" << "<a>ac-1</a>" << "" << true << true;
        QTest::newRow("account record by bwid") << "account" << "<bwid>ac-1</bwid><name>A</name>" << "ac-1" << false
                                                << true;
        // The id stands in the record, but not in its bwid, and bwid alone decides whose account
        // record it is.
        QTest::newRow("account record whose text holds the id elsewhere")
            << "account" << "<bwid>ac-2</bwid><note>ac-1</note>" << "ac-1" << false << false;
        QTest::newRow("equal field") << "field" << "ac-1" << "ac-1" << false << true;
        QTest::newRow("longer field") << "field" << "ac-10" << "ac-1" << false << false;
        QTest::newRow("empty id, field, matching all") << "field" << "ac-3" << "" << true << true;
        // Both sides are empty and so equal, yet the answer is false: an empty id passes a field
        // only where matches_all is asked for.
        QTest::newRow("empty id, field, matching nothing") << "field" << "" << "" << false << false;
    }

    void account_filter()
    {
        QFETCH(QString, form);
        QFETCH(QString, text);
        QFETCH(QString, account);
        QFETCH(bool, empty_matches_all);
        QFETCH(bool, passes);
        const auto empty = empty_matches_all ? bw_account_filter::empty_id::matches_all
                                             : bw_account_filter::empty_id::matches_nothing;
        if (form == QLatin1String("list"))
        {
            QCOMPARE(bw_account_filter::in_list(text, account, empty), passes);
            // The same list is wrapped as a record's account_id and must give the same answer. The
            // x element in front holds ac-1, so in the row for ac-12 a search through the whole
            // record would wrongly pass ac-1.
            QCOMPARE(bw_account_filter::record_in_list(QStringLiteral("<x>ac-1</x><account_id>") + text
                                                           + QStringLiteral("</account_id>"),
                                                       account, empty),
                     passes);
        }
        else if (form == QLatin1String("account"))
            QCOMPARE(bw_account_filter::is_account(text, account, empty), passes);
        else
            QCOMPARE(bw_account_filter::field_is(text, account, empty), passes);
    }

    void free_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("plain") << "Exam one" << true;
        QTest::newRow("less-than in a comparison") << "score < 50" << true;
        QTest::newRow("greater-than anywhere") << "a > b >" << true;
        QTest::newRow("trailing less-than") << "a <" << true;
        // A less-than sign is refused before a letter, digit, underscore or slash, where an
        // element could begin. Before a space, a symbol or the end of the text it passes.
        QTest::newRow("less-than before a symbol") << "<= 3, <-" << true;
        QTest::newRow("opening an element") << "x<name>y" << false;
        QTest::newRow("closing an element") << "x</name>" << false;
        QTest::newRow("less-than before a digit") << "a<3" << false;
        QTest::newRow("less-than before an underscore") << "<_x" << false;
        QTest::newRow("less-than before a capital") << "<B>old</B>" << false;
    }

    void free_text()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        QCOMPARE(bw_free_text::acceptable(text), acceptable);
    }

    void content_entries_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("c_type");
        QTest::addColumn<int>("status");
        QTest::newRow("whole record") << "<bwid>c-1</bwid><name>Ab</name><c_type>2</c_type><status>1</status>" << true
                                      << 2 << 1;
        // A missing status reads as -2 and not 0, so it can be told from a stored 0.
        QTest::newRow("no status reads -2, no kind a course") << "<bwid>c-1</bwid><name>Ab</name>" << true << 0 << -2;
        QTest::newRow("empty bwid is not listed") << "<bwid></bwid><name>Ab</name>" << false << 0 << -2;
    }

    void content_entries()
    {
        QFETCH(QString, record);
        QFETCH(bool, listed);
        QFETCH(int, c_type);
        QFETCH(int, status);
        content_entry entry;
        QCOMPARE(entry.read_record(record), listed);
        QCOMPARE(entry.c_type, c_type);
        QCOMPARE(entry.status, status);
        QCOMPARE(entry.name_lower, entry.name.toLower());
        // Changing the copy must leave the first entry's record text as it was read.
        content_entry copy = entry;
        copy.record.set_tag(QStringLiteral("name"), QStringLiteral("Other"));
        QCOMPARE(entry.record.data, record);
    }

    void group_account_text_data()
    {
        QTest::addColumn<QString>("accounts");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one known account") << "<a>ac-1</a>" << "First";
        QTest::newRow("one unknown account") << "<a>ac-9</a>" << "";
        // The number of ids decides here: ac-2 has no name in the test's table, yet two ids give
        // the label and not an empty text.
        QTest::newRow("two accounts") << "<a>ac-1</a><a>ac-2</a>" << "several";
        QTest::newRow("none") << "" << "none";
    }

    void group_account_text()
    {
        QFETCH(QString, accounts);
        QFETCH(QString, shown);
        const bw_tag_record spec(QStringLiteral("<multiple_accounts_label>several</multiple_accounts_label>"
                                                "<no_accounts_label>none</no_accounts_label>"));
        const QHash<QString, QString> names{{QStringLiteral("ac-1"), QStringLiteral("First")}};
        QCOMPARE(user_group_entry::accounts_text(accounts, names, spec), shown);
        user_group_entry group;
        QCOMPARE(group.status, -2);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(tst_admin_checks)
#include "tst_admin_checks.moc"
