/*
 * Builds content pages from small records, opens an item, changes a control or pushes a record
 * change, and compares the change queue, sent commands, records and widgets with the expected
 * values. No server takes part: commands are read off the page's call_to_connection_signal, and
 * pushes are direct calls of update_data. Each test, or each row of a _data function, builds its
 * own page, so only the current folder and the time factor of initTestCase are shared. The order
 * is log-on, then view_button_slot where an item must be shown, then the action. Expected values
 * depend on the contents and order of lending_items.
 */
#include <QtTest>

#include "bw_edit.h"
#include "bw_screen_tree.h"
#include "bw_time_scale.h"
#include "bw_tree_item.h"
#include "content_page_fixture.h"
#include "e_tree_item_type.h"
#include "scripted_answers.h"

// Lending and borrowing on the content page: the lend box and what it queues
// for the item and its borrowers, the borrow combos and their offer of
// lenders, what set-up copies from lenders (the category merge among it), the
// pushed borrow and lend keys, and the editor's rows of pushed rules and
// categories by the editor's tree selection.
class tst_content_lend : public QObject
{
    Q_OBJECT

private:
    using pairs = QList<QPair<QString, QString>>;

    // A lends; B borrows availability from A; C borrows access and pass rules
    // from A; D only mentions A; E lends but is a course; F is an inactive
    // lending survey; G borrows its pass rules from A and lends nothing.
    static QStringList lending_items()
    {
        using f = content_page_fixture;
        // List order counts: the offer of lenders, the queued borrowers and the editor's source,
        // which is the last lender, follow it. The values tell copies from originals: Monday is 2
        // in A, 0 in B and 1 in H, and the screens s9 and s8 are A's while s1 and s2 are C's.
        return {
            f::item("item-a", "Lender A", 1, "1", "<a>ac-1</a>",
                    "<lend_settings>1</lend_settings><availability><mon>2</mon></availability>"
                    "<candidate_access><available>yes</available></candidate_access>"
                    "<pass_rules><rule_list>r1</rule_list><r1><comp>1</comp></r1></pass_rules>"
                    "<bwcats><cat_list>k1,k2</cat_list><k1><cat_name>One</cat_name><s_list>s9</s_list></k1>"
                    "<k2><cat_name>Two</cat_name><s_list>s8</s_list></k2></bwcats>"),
            f::item("item-b", "Borrower B", 1, "1", "<a>ac-1</a>",
                    "<availability_borrow>item-a</availability_borrow><availability><mon>0</mon></availability>"),
            f::item("item-c", "Borrower C", 2, "1", "<a>ac-1</a>",
                    "<access_borrow>item-a</access_borrow><pass_rules_borrow>item-a</pass_rules_borrow>"
                    "<bwcats><cat_list>k1</cat_list><k1><cat_name>Own</cat_name><s_list>s1,,s2</s_list></k1></bwcats>"),
            f::item("item-d", "Mentions D", 1, "1", "<a>ac-1</a>", "<description>see item-a</description>"),
            f::item("item-e", "Course E", 0, "1", "<a>ac-1</a>", "<lend_settings>1</lend_settings>"),
            f::item("item-f", "Survey F", 2, "0", "<a>ac-1</a>", "<lend_settings>1</lend_settings>"),
            f::item("item-g", "Borrower G", 3, "1", "<a>ac-1</a>",
                    "<pass_rules_borrow>item-a</pass_rules_borrow><advanced_borrow>0</advanced_borrow>"
                    "<availability_borrow>item-f</availability_borrow>"),
            f::item("item-h", "Lends and borrows H", 1, "1", "<a>ac-1</a>",
                    "<lend_settings>1</lend_settings><availability_borrow>item-a</availability_borrow>"
                    "<availability><mon>1</mon></availability>")};
    }

    // A page logged on with a list of items, by default the eight above. The fixture is declared
    // before the page, so it is built first and destroyed last.
    struct lending_page
    {
        content_page_fixture f;
        bw_page_content page{nullptr, content_page_fixture::page_text(), QString()};

        // The connection flag is set before the log-on and the display level after it. The rights
        // text is empty here; a test that needs rights, such as lend_box, builds its page by hand.
        explicit lending_page(const QStringList& items = lending_items())
        {
            page.server_connection = true;
            f.log_on(page, 5, "ac-1", QString(), items);
            page.individual_display_level = 4;
        }

        // Looks the item up anew on each call, because a push or another log-on can change the
        // list. The bwid must be in the list, as at() takes no negative index, and the reference
        // should not be kept across an update.
        const bw_tag_record& record(const QString& bwid) const
        {
            return page.content_list.at(page.content_index(bwid)).record;
        }

        pairs queued(const QString& bwid) const { return content_page_fixture::queued_for(page, bwid); }

        // Writes each entry as text=data, so one list comparison checks the names, the bwids and
        // their order. The first entry, for an item's own settings, reads "(its own)=0".
        static QStringList entries(const bw_form_control& control)
        {
            QStringList list;
            for (int i = 0; i < control.combo_box->count(); ++i)
                list.append(control.combo_box->itemText(i) + "=" + control.combo_box->itemData(i).toString());
            return list;
        }
    };

    // Qt gives a widget the keyboard focus only in an active window, so tests that depend on focus
    // call this first. A QVERIFY that fails here returns from this helper alone; the calling test
    // runs on, already marked as failed.
    static void show_active(QWidget& page)
    {
        page.resize(1280, 900);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
    }

private slots:
    void initTestCase()
    {
        // Relative file names resolve against the current folder, so this has to come before the
        // first page is built. Both settings hold for the whole process.
        QDir::setCurrent(bw_tag_record::program_folder());
        bw_time_scale::set_factor(0.01);
    }

    void lend_box_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QStringList>("expected");   // bwid:key=value in queue order
        // Six keys for five items: C borrows two groups from A and gets both reset. D has item-a
        // in its description alone and is not touched, while H is reset although it lends too.
        QTest::newRow("untick A resets its borrowers")
            << "item-a" << false << ""
            << QStringList{"item-a:lend_settings=0", "item-b:availability_borrow=0", "item-c:access_borrow=0",
                           "item-c:pass_rules_borrow=0", "item-g:pass_rules_borrow=0", "item-h:availability_borrow=0"};
        // No record names item-h as its lender, so the queue holds H's own key and no reset.
        QTest::newRow("untick an item nobody borrows from")
            << "item-h" << false << "" << QStringList{"item-h:lend_settings=0"};
        // An item that lends does not borrow, so ticking the box resets G's own borrow keys. They
        // are queued even where G has no such key, as with access_borrow, and G's lenders A and F
        // get no change.
        QTest::newRow("tick G: it borrows nothing any more")
            << "item-g" << true << ""
            << QStringList{"item-g:lend_settings=1", "item-g:availability_borrow=0", "item-g:access_borrow=0",
                           "item-g:options_and_buttons_borrow=0", "item-g:pass_categories_borrow=0",
                           "item-g:pass_rules_borrow=0"};
        // With read-only rights the box still shows A as lending, but a change of it queues
        // nothing.
        QTest::newRow("read-only") << "item-a" << false << "<read_only>1</read_only>" << QStringList{};
    }

    void lend_box()
    {
        QFETCH(QString, item);
        QFETCH(bool, tick);
        QFETCH(QString, rights);
        QFETCH(QStringList, expected);
        // Built by hand and not with lending_page, because the rights text of the row has to go
        // into the log-on.
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        f.log_on(page, 5, "ac-1", rights, lending_items());
        page.view_button_slot(item);
        // Filling the controls must not count as a user's change. Without this check, entries left
        // by the filling would be mixed with those of the tick below.
        QVERIFY(page.change_queue.isEmpty());
        // Each row starts from the opposite state. setChecked emits toggled only on a real change,
        // so a box already in the wanted state would test nothing.
        QCOMPARE(page.individual_lend_settings.check_box->isChecked(), !tick);
        page.individual_lend_settings.check_box->setChecked(tick);
        QStringList queued;
        // The queue has one entry per item with its keys inside. Flattening it to bwid:key=value
        // checks the order of the items and of the keys within an item in one comparison; for A,
        // five entries become six lines.
        for (const change_queue_entry& entry : page.change_queue)
            for (const auto& pair : content_page_fixture::queued_for(page, entry.bwid))
                queued.append(entry.bwid + ":" + pair.first + "=" + pair.second);
        QCOMPARE(queued, expected);
    }

    void lend_box_save_answered_no_drops_the_resets()
    {
        scripted_answers answers;
        // One scripted answer, "no", for the one question the save is expected to ask.
        answers.answers = {false};
        lending_page s;
        QSignalSpy sent(&s.page, &bw_page_content::call_to_connection_signal);
        s.page.view_button_slot("item-a");
        s.page.individual_lend_settings.check_box->setChecked(false);
        // Five entries and not six: C's two resets share one. The items are A, B, C, G and H.
        QCOMPARE(s.page.change_queue.size(), 5);
        // Called with true, the save asks first. A "no" has to drop the borrowers' resets along
        // with A's own change; if they stayed queued, a later save would cut the borrowers off
        // from a lender that still lends.
        s.page.check_for_save(true);
        QCOMPARE(answers.questions.size(), 1);
        QVERIFY(s.page.change_queue.isEmpty());
        QCOMPARE(sent.count(), 0);
    }

    void lend_box_save_sends_one_command()
    {
        lending_page s;
        QSignalSpy sent(&s.page, &bw_page_content::call_to_connection_signal);
        s.page.view_button_slot("item-a");
        s.page.individual_lend_settings.check_box->setChecked(false);
        // Called with false, the save asks nothing and sends at once. The lender and its borrowers
        // go in a single command, so the server gets the change and its resets together.
        s.page.check_for_save(false);
        QCOMPARE(sent.count(), 1);
        const QString command = sent.at(0).at(0).toString();
        QVERIFY(command.startsWith("<cmd>editor_content_change</cmd>"));
        for (const char* id : {"item-a", "item-b", "item-c", "item-g", "item-h"})
            QVERIFY2(command.contains(QString("<bwid>") + id + "</bwid>"), id);
        // D mentions item-a in its description. A plain text search of the records for the
        // lender's bwid would wrongly bring it in here.
        QVERIFY(!command.contains("<bwid>item-d</bwid>"));
    }

    void lenders_offered()
    {
        lending_page s;
        // Exams, surveys and lessons that lend, in list order, inactive ones too; no course.
        const QStringList offer = {"(its own)=0", "Lender A=item-a", "Survey F=item-f", "Lends and borrows H=item-h"};
        // All six combos get the same offer, whichever group they borrow, and they are filled by
        // the log-on before an item is shown. The positions are 0 for its own, 1 for A, 2 for F
        // and 3 for H; borrow_combo_choices_data counts on them.
        for (const bw_form_control* control :
             {&s.page.individual_advanced_borrow, &s.page.individual_pass_categories_borrow,
              &s.page.individual_availability_borrow, &s.page.individual_access_borrow,
              &s.page.individual_pass_rules_borrow, &s.page.individual_options_and_buttons_borrow})
            QCOMPARE(lending_page::entries(*control), offer);
        // Filling the combos changes their current index, which must not be taken for a user's
        // choice.
        QVERIFY(s.page.change_queue.isEmpty());

        s.page.view_button_slot("item-g");
        QCOMPARE(s.page.individual_pass_rules_borrow.combo_box->currentData().toString(), QString("item-a"));
        QCOMPARE(s.page.individual_availability_borrow.combo_box->currentData().toString(), QString("item-f"));
        // G's record holds advanced_borrow as 0, which is the data of the first entry.
        QCOMPARE(s.page.individual_advanced_borrow.combo_box->currentIndex(), 0);
        // The page is never shown in this test, so isVisible() would be false for every widget.
        // isHidden() tells whether the combo itself was hidden.
        QVERIFY(!s.page.individual_pass_rules_borrow.combo_box->isHidden());
        // A lender shows no borrow combos.
        s.page.view_button_slot("item-h");
        QVERIFY(s.page.individual_pass_rules_borrow.combo_box->isHidden());
    }

    void borrow_combo_choices_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("value");
        // Each row picks an entry other than the one G starts with, because setting the current
        // index again emits no change. G starts at 1 for pass rules, 2 for availability, and 0 for
        // options and advanced.
        QTest::newRow("pass rules from F") << "pass_rules_borrow" << 2 << "item-f";
        QTest::newRow("first entry queues 0") << "availability_borrow" << 0 << "0";
        QTest::newRow("options from H") << "options_and_buttons_borrow" << 3 << "item-h";
        QTest::newRow("advanced from A") << "advanced_borrow" << 1 << "item-a";
    }

    void borrow_combo_choices()
    {
        QFETCH(QString, combo);
        QFETCH(int, entry);
        QFETCH(QString, value);
        lending_page s;
        s.page.view_button_slot("item-g");
        // The combo has to be on the tab in front, since a widget on a hidden tab cannot take the
        // focus.
        s.page.tab_widget->setCurrentIndex(1);
        show_active(s.page);
        // The combos carry their record key as object name, so the same text finds the widget and
        // names the queued key.
        auto* box = s.page.findChild<QComboBox*>(combo);
        QVERIFY(box);
        box->setFocus(Qt::OtherFocusReason);
        // The page finds out which combo was changed from the focus, so the index may be set only
        // once the focus has arrived.
        QTRY_COMPARE(QApplication::focusWidget(), box);
        box->setCurrentIndex(entry);
        // Exactly one pair: the combo's key with the bwid of the entry, or 0 for the first one.
        // Picking entry 2 for the pass rules gives pass_rules_borrow with item-f.
        QCOMPARE(s.queued("item-g"), (pairs{{combo, value}}));
        // Without the focus no combo is named and nothing is recorded.
        s.page.change_queue.clear();
        s.page.individual_name.line_edit->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(QApplication::focusWidget() != box);
        // Takes an entry that differs from the one just set, so that the combo really signals a
        // change: 2 if the row used 1, otherwise 1. An empty queue then shows that the change was
        // ignored, not that there was none.
        box->setCurrentIndex(entry == 1 ? 2 : 1);
        QVERIFY(s.page.change_queue.isEmpty());
    }

    // Borrowed access: the course-availability boxes lock with the role
    // controls, and a change of a borrowed role setting is never sent.
    void borrowed_access_is_locked()
    {
        lending_page s;
        s.page.view_button_slot("item-c");
        // These widgets belong to the page and are filled again for each item, so the same three
        // pointers serve for C and later for A.
        QCheckBox* boxes[] = {s.page.individual_course_c_availability.check_box,
                              s.page.individual_course_m_availability.check_box,
                              s.page.individual_course_s_availability.check_box};
        for (QCheckBox* box : boxes)
        {
            QVERIFY(box);
            QVERIFY(!box->isEnabled());
        }
        QVERIFY(!s.page.roles[0].available.combo_box->isEnabled());
        // Code can still flip a disabled box, and it emits its signal as usual. This shows that
        // the lock does not rest on the disabled state alone.
        for (QCheckBox* box : boxes)
            box->setChecked(!box->isChecked());
        QSignalSpy sent(&s.page, &bw_page_content::call_to_connection_signal);
        s.page.check_for_save(false);
        // The text "_access" matches role keys such as tutor_access.view and candidate_access, but
        // not access_borrow, which has no underscore in front.
        for (const QList<QVariant>& call : sent)
            QVERIFY2(!call.at(0).toString().contains("_access"), qPrintable(call.at(0).toString()));
        QVERIFY(s.page.change_queue.isEmpty());

        // The lender's own boxes stay open.
        s.page.view_button_slot("item-a");
        for (QCheckBox* box : boxes)
            QVERIFY(box->isEnabled());
        // The same kind of flip on an item that does not borrow its access is queued, so the empty
        // queue for C comes from the borrowing and not from dead boxes.
        boxes[1]->setChecked(!boxes[1]->isChecked());
        QVERIFY(!s.queued("item-a").isEmpty());
        QCOMPARE(s.queued("item-a").first().first, QString("tutor_access.view"));
    }

    void set_up_copies_from_lenders()
    {
        lending_page s;
        // B's own Monday is 0. The copy is made in the page's record at log-on, with no item
        // opened.
        QCOMPARE(s.record("item-b").get_tag("availability.mon"), QString("2"));
        QCOMPARE(s.record("item-c").get_tag("candidate_access.available"), QString("yes"));
        QCOMPARE(s.record("item-c").get_tag("pass_rules.rule_list"), QString("r1"));
        // The lender's categories, each with the borrower's own screens.
        const bw_tag_record cats(s.record("item-c").get_tag("bwcats"));
        QCOMPARE(cats.get_tag("cat_list"), QString("k1,k2"));
        QCOMPARE(cats.get_tag("k1.cat_name"), QString("One"));
        // C's own "s1,,s2" without its empty part. A's screen s9 does not come along.
        QCOMPARE(cats.get_tag("k1.s_list"), QString("s1,s2"));
        QCOMPARE(cats.get_tag("k2.cat_name"), QString("Two"));
        // C has no k2 of its own, so the category arrives with an empty screen list and not with
        // A's s8.
        QCOMPARE(cats.get_tag("k2.s_list"), QString(""));
        // A lender keeps its own availability although it names another lender.
        QCOMPARE(s.record("item-h").get_tag("availability.mon"), QString("1"));
        // The lender's record is untouched.
        QCOMPARE(s.record("item-a").get_tag("bwcats.k1.s_list"), QString("s9"));
        // The editor's pass-rules source is the last lender in list order.
        QCOMPARE(s.page.editor->lender_name, QString("Lends and borrows H"));
        QCOMPARE(s.page.editor->lender_record.get_tag("bwid"), QString("item-h"));
    }

    void set_up_edge_cases_data()
    {
        QTest::addColumn<QString>("borrower");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        using f = content_page_fixture;
        // The value is long enough to count as a lender's bwid but matches no item, so X keeps its
        // own 5.
        QTest::newRow("unknown lender copies nothing") << f::item("item-x", "X", 1, "1", "<a>ac-1</a>",
                                                                  "<availability_borrow>c-nobody</availability_borrow>"
                                                                  "<availability><mon>5</mon></availability>")
                                                       << "availability.mon" << "5";
        // E has lend_settings set to 1, but its type is a course. E's record holds no Monday, so
        // the 5 that is left is X's own.
        QTest::newRow("a lender that is a course lends nothing")
            << f::item("item-x", "X", 1, "1", "<a>ac-1</a>",
                       "<availability_borrow>item-e</availability_borrow><availability><mon>5</mon></availability>")
            << "availability.mon" << "5";
        // X is a course here and has no Monday of its own. The empty value shows that A's 2 was
        // not copied.
        QTest::newRow("a course borrows nothing") << f::item("item-x", "X", 0, "1", "<a>ac-1</a>",
                                                             "<availability_borrow>item-a</availability_borrow>")
                                                  << "availability.mon" << "";
        // A borrow value of up to three characters, like the usual 0, means the item's own
        // settings. The row also borrows its pass rules properly, so a lender is at work in the
        // same record while the options stay as they are.
        QTest::newRow("three characters keep the own settings")
            << f::item("item-x", "X", 1, "1", "<a>ac-1</a>", "<pass_rules_borrow>item-a</pass_rules_borrow>"
                                                          "<options_and_buttons_borrow>abc</options_and_buttons_borrow>"
                                                          "<options_and_buttons><mark_button>0</mark_button></options_and_buttons>")
            << "options_and_buttons.mark_button" << "0";
        // The whole category text is compared. Both of A's categories come over in A's order, each
        // with an empty s_list element that is present and not left out.
        QTest::newRow("pass rules from A without own categories")
            << f::item("item-x", "X", 1, "1", "<a>ac-1</a>", "<pass_rules_borrow>item-a</pass_rules_borrow>")
            << "bwcats" << "<cat_list>k1,k2</cat_list><k1><cat_name>One</cat_name><s_list></s_list></k1>"
                           "<k2><cat_name>Two</cat_name><s_list></s_list></k2>";
    }

    void set_up_edge_cases()
    {
        QFETCH(QString, borrower);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // X is appended last, so the positions of the other items stay the same. It lends nothing
        // and does not change the offer.
        lending_page s(lending_items() << borrower);
        QCOMPARE(s.record("item-x").get_tag(key), expected);
    }

    void set_up_without_lenders_empties_the_editor_source()
    {
        lending_page s;
        // Shows that there is a source to clear. Without it, the empty values below would also
        // hold for a page that never set one.
        QVERIFY(!s.page.editor->lender_name.isEmpty());
        content_page_fixture again;
        // A second log-on on the same page, this time with content that has no lender. What the
        // first log-on left in the editor and in the combos has to go.
        again.log_on(s.page, 5, "ac-1", QString(), content_page_fixture::default_content());
        QVERIFY(s.page.editor->lender_name.isEmpty());
        QVERIFY(s.page.editor->lender_record.data.isEmpty());
        QCOMPARE(lending_page::entries(s.page.individual_access_borrow), QStringList{"(its own)=0"});
    }

    // The content editor's "copy the results rules of" source follows its
    // lender's pushed changes: a lender deleted or no longer lending is
    // offered no more, a new name and new rules are what it offers.
    void editor_copy_source_follows_pushes_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("still_h");
        QTest::addColumn<QString>("key");     // of the editor's source after the push
        QTest::addColumn<QString>("value");
        // In the two rows with still_h false the last two columns are not read, as the test ends
        // before using them.
        QTest::newRow("deleted") << QStringList{"delete_record"} << "" << false << "" << "";
        QTest::newRow("stops lending") << QStringList{"lend_settings"} << "<lend_settings>0</lend_settings>" << false
                                       << "" << "";
        QTest::newRow("renamed") << QStringList{"name"} << "<name>Renamed H</name>" << true << "name" << "Renamed H";
        // H has no pass rules at set-up, so r7 can come only from the push.
        QTest::newRow("rules changed") << QStringList{"pass_rules.rule_list"}
                                       << "<pass_rules><rule_list>r7</rule_list></pass_rules>" << true
                                       << "pass_rules.rule_list" << "r7";
    }

    void editor_copy_source_follows_pushes()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, data);
        QFETCH(bool, still_h);
        QFETCH(QString, key);
        QFETCH(QString, value);
        lending_page s;
        QCOMPARE(s.page.editor->lender_record.get_tag("bwid"), QString("item-h"));
        // The keys name what changed and the data carries the new values as part of a record. A
        // deletion is the key delete_record with no data.
        s.page.update_data({"content_records"}, {content_page_fixture::change("item-h", keys, data)});
        QCOMPARE(s.page.editor->lender_record.get_tag("bwid") == QLatin1String("item-h"), still_h);
        if (!still_h)
        {
            // The source may move on to another lender, such as F, or become empty. The test
            // accepts both and requires only that it is no longer H.
            QVERIFY(s.page.editor->lender_name != QLatin1String("Lends and borrows H"));
            return;
        }
        QCOMPARE(s.page.editor->lender_record.get_tag(key), value);
        // The name is held twice, in lender_record and in lender_name. A rename has to reach both,
        // or the editor would offer the old name with the new record.
        if (key == QLatin1String("name"))
            QCOMPARE(s.page.editor->lender_name, value);
    }

    void borrow_pushes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("lender");
        QTest::addColumn<QString>("copied");     // a key of the shown record after the push
        QTest::addColumn<QString>("value");
        QTest::newRow("availability from A") << "availability_borrow" << "item-a" << "availability.mon" << "2";
        QTest::newRow("access from A") << "access_borrow" << "item-a" << "candidate_access.available" << "yes";
        // Unlike set-up, which gives k2 an empty screen list, this push takes over A's categories
        // with A's screens, hence s8. B has no categories of its own.
        QTest::newRow("pass rules from A take its whole categories")
            << "pass_rules_borrow" << "item-a" << "bwcats.k2.s_list" << "s8";
        // Monday stays at the 0 that the test pushes before this row's change. The same goes for
        // the row below.
        QTest::newRow("unknown lender copies nothing") << "availability_borrow" << "item-zz" << "availability.mon" << "0";
        QTest::newRow("back to its own settings") << "availability_borrow" << "0" << "availability.mon" << "0";
    }

    void borrow_pushes()
    {
        QFETCH(QString, key);
        QFETCH(QString, lender);
        QFETCH(QString, copied);
        QFETCH(QString, value);
        lending_page s;
        s.page.view_button_slot("item-b");
        // B borrows its availability from A: a push of its own Monday leaves A's shown.
        QCOMPARE(s.page.available_days.at(1).combo_box->currentIndex(), 2);
        s.page.update_data({"content_records"},
                           {content_page_fixture::change("item-b", {"availability.mon"},
                                                         "<availability><mon>1</mon></availability>")});
        // The pushed 1 must show neither on the page nor in the record: while B borrows, the
        // availability there is A's copy, Monday 2.
        QCOMPARE(s.page.available_days.at(1).combo_box->currentIndex(), 2);
        QCOMPARE(s.record("item-b").get_tag("availability.mon"), QStringLiteral("2"));
        // B's own settings first: it stops borrowing, and its own Monday shows.
        s.page.update_data({"content_records"},
                           {content_page_fixture::change("item-b", {"availability_borrow", "availability.mon"},
                                                         "<availability_borrow>0</availability_borrow>"
                                                         "<availability><mon>0</mon></availability>")});
        QCOMPARE(s.page.available_days.at(1).combo_box->currentIndex(), 0);
        s.page.update_data({"content_records"},
                           {content_page_fixture::change("item-b", {key}, "<" + key + ">" + lender + "</" + key + ">")});
        // The push refills the shown controls. The filling flag has to be down again afterwards,
        // and the refill must not have queued anything.
        QVERIFY(!s.page.filling);
        QVERIFY(s.page.change_queue.isEmpty());
        QCOMPARE(s.record("item-b").get_tag(copied), value);
        auto* combo = s.page.findChild<QComboBox*>(key);
        // A lender the list does not offer is shown as the item's own settings.
        QCOMPARE(combo->currentData().toString(), lender == "item-zz" ? QStringLiteral("0") : lender);
        // Shown again: the copied availability is on the access tab, locked when borrowed.
        if (copied == "availability.mon")
        {
            QCOMPARE(s.page.available_days.at(1).combo_box->currentIndex(), value.toInt());
            // A lender's bwid locks the group even when the lender is not listed.
            QCOMPARE(s.page.available_days.at(1).is_enabled(), lender.size() <= 3);
        }
    }

    void lend_pushes_refill_the_offer()
    {
        lending_page s;
        s.page.view_button_slot("item-b");
        // D starts lending: offered once the echo arrives.
        s.page.update_data({"content_records"},
                           {content_page_fixture::change("item-d", {"lend_settings"}, "<lend_settings>1</lend_settings>")});
        QVERIFY(lending_page::entries(s.page.individual_access_borrow).contains("Mentions D=item-d"));
        // The offer is rebuilt under an open item. B's choice of A has to survive that without
        // being recorded as a new change.
        QCOMPARE(s.page.individual_availability_borrow.combo_box->currentData().toString(), QString("item-a"));
        QVERIFY(s.page.change_queue.isEmpty());
        // The shown item starts lending: its borrow combos go.
        QVERIFY(!s.page.individual_access_borrow.combo_box->isHidden());
        s.page.update_data({"content_records"},
                           {content_page_fixture::change("item-b", {"lend_settings"}, "<lend_settings>1</lend_settings>")});
        QVERIFY(s.page.individual_access_borrow.combo_box->isHidden());
        // The offer is the same whichever item is shown, so it lists B while B itself is open.
        QVERIFY(lending_page::entries(s.page.individual_access_borrow).contains("Borrower B=item-b"));
        // A stops lending.
        s.page.update_data({"content_records"},
                           {content_page_fixture::change("item-a", {"lend_settings"}, "<lend_settings>0</lend_settings>")});
        QVERIFY(!lending_page::entries(s.page.individual_access_borrow).contains("Lender A=item-a"));
        QVERIFY(s.page.change_queue.isEmpty());
    }

    void editor_rows_by_selection_data()
    {
        QTest::addColumn<int>("selection");   // the editor tree's selected kind, 0 nothing
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("categories");  // the categories table shows the pushed category
        QTest::addColumn<bool>("rules");       // the rules table shows the pushed rule
        // The pushed text equals what the test puts into the editor's record, so a table that is
        // redrawn shows the same ids, q1 and p1, whichever of the two it reads.
        const QString cats = "<bwcats><cat_list>q1</cat_list><q1><cat_name>Pushed</cat_name></q1></bwcats>";
        const QString rules = "<pass_rules><rule_list>p1</rule_list><p1><comp>1</comp></p1></pass_rules>";
        for (int selection : {0, 1, 2, 4})
        {
            // Kinds 1 and 2 are the next version and a screen under it; 4 is an old version.
            // Sixteen rows result, four pushes for each of four selections.
            const bool next = selection == 1 || selection == 2;
            // A pushed category list redraws the rules table for every selection, but the
            // categories table only for the next version or its screens. With nothing selected,
            // the rules show p1 and the categories stay empty.
            QTest::addRow("categories, selection %d", selection)
                << selection << "bwcats" << cats << next << true;
            // A change of a category's screens leaves the categories table alone for every
            // selection, while the rules table is redrawn.
            QTest::addRow("a category's screens, selection %d", selection)
                << selection << "bwcats.q1.s_list" << cats << false << true;
            // Pushed rules never touch the categories table and redraw the rules table for kinds 1
            // and 2 only.
            QTest::addRow("rules, selection %d", selection) << selection << "pass_rules" << rules << false << next;
            QTest::addRow("a rule, selection %d", selection)
                << selection << "pass_rules.p1.comp" << rules << false << next;
        }
    }

    void editor_rows_by_selection()
    {
        QFETCH(int, selection);
        QFETCH(QString, tag);
        QFETCH(QString, data);
        QFETCH(bool, categories);
        QFETCH(bool, rules);
        lending_page s;
        s.page.view_button_slot("item-d");
        bw_edit* editor = s.page.editor;
        QVERIFY(editor && editor->tree);
        // The editor's record as the pushed keys find it.
        editor->content_record.set_tag("bwcats", "<cat_list>q1</cat_list><q1><cat_name>Pushed</cat_name></q1>");
        editor->content_record.set_tag("pass_rules", "<rule_list>p1</rule_list><p1><comp>1</comp></p1>");
        if (selection > 0)
        {
            // The tree takes ownership of the items added to it, directly or as children, so the
            // test deletes none of them.
            auto* next = new bw_tree_item(QIcon(), "next", QString(), "v", -1, e_tree_item_type::next_version);
            editor->tree->addTopLevelItem(next);
            QTreeWidgetItem* chosen = next;
            if (selection == 2)
            {
                chosen = new bw_tree_item(QIcon(), "screen", QString(), "s1", 0, e_tree_item_type::screen);
                next->addChild(chosen);
            }
            else if (selection == 4)
            {
                chosen = new bw_tree_item(QIcon(), "old", QString(), "v1", 1, e_tree_item_type::old_version_local);
                editor->tree->addTopLevelItem(chosen);
            }
            editor->tree->setCurrentItem(chosen);
            chosen->setSelected(true);
            // Makes sure that the page reads the built tree as the kind the row means, before
            // anything is concluded from it.
            QCOMPARE(s.page.selected_tree_item_kind(), selection);
        }
        // Choosing an item may already have filled the tables. They are emptied after the
        // selection, so whatever they show later comes from the push.
        editor->categories_table->clearContents();
        editor->results_rules_table->clearContents();
        const bool was_updating = editor->updating;
        s.page.update_data({"content_records"}, {content_page_fixture::change("item-d", {tag}, data)});
        // A cleared or missing cell gives a null item, which counts as not shown.
        auto shows = [](QTableWidget* table, const QString& text) {
            return table->item(0, 0) && table->item(0, 0)->text() == text;
        };
        QCOMPARE(shows(editor->categories_table, "q1"), categories);
        QCOMPARE(shows(editor->results_rules_table, "p1"), rules);
        QVERIFY(s.page.change_queue.isEmpty());
        // The flag must be left as it was found, not simply cleared, since the push may arrive
        // while the editor is updating.
        QCOMPARE(editor->updating, was_updating);
    }
};

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(tst_content_lend)
#include "tst_content_lend.moc"
