/*
 * Drives a content page's pass-category table by emitting cell clicks, changing items or sending
 * mouse events, then compares the page's change queue with the expected record keys and values.
 * Each test builds its own shown_page, which logs on, adds colours and normally views c-exam9,
 * whose five stored levels are the common starting point. Rows count from 0, so row 2 is level_3.
 * Data reaches the table from the stored record or a pushed update, and leaves it as queued
 * changes that a read-only right holds back.
 */
#include <QSignalSpy>
#include <QtTest>

#include "bw_time_scale.h"
#include "content_page_fixture.h"
#include "scripted_answers.h"

// The view tab's pass-category table: which in-cell editor a click opens and on
// what, what a choice, a tick or a typed description queues, how the cell
// follows, and the read-only and personal-database limits.
class tst_content_categories : public QObject
{
    Q_OBJECT

private:
    using pairs = QList<QPair<QString, QString>>;

    // Colours 0 to 14 have values; 15 has only a name.
    static QString colours()
    {
        QString text;
        // The digit is written in base 16, so it stays one character up to 14 and the value keeps
        // six: 3 gives 103333 and 14 gives 10eeee. The first arg fills every %1 with the number,
        // the second puts the value in %2.
        for (int i = 0; i < 15; ++i)
            text += QStringLiteral("<colour_%1><value>%2</value><label>Colour %1</label></colour_%1>")
                        .arg(i)
                        .arg(QStringLiteral("10%1%1%1%1").arg(i, 1, 16));
        return text + QStringLiteral("<colour_15><label>No value</label></colour_15>");
    }

    // Each level covers a different case. Only levels 2, 3 and 4 have retake_access 2, the timed
    // retake: level 2 has a time and a period, level 3 has neither, and level 4 has a time above
    // the editor's range. Level 2 has no colour. Many expected values below are read from this
    // text, so a change here moves them.
    static QString stored_levels()
    {
        return QStringLiteral("<pass_category>"
                              "<level_1><pass>1</pass><colour>2</colour><retake_access>0</retake_access></level_1>"
                              "<level_2><retake_access>2</retake_access><retake_time_number>7</retake_time_number>"
                              "<retake_time_period>4</retake_time_period></level_2>"
                              "<level_3><colour>4</colour><retake_access>2</retake_access>"
                              "<retake_problem_override_verification>1</retake_problem_override_verification></level_3>"
                              "<level_4><retake_access>2</retake_access><retake_time_number>9999</retake_time_number>"
                              "<retake_problem_override_verification>1</retake_problem_override_verification>"
                              "<retake_problem_demand_explanation>1</retake_problem_demand_explanation>"
                              "</level_4>"
                              "<level_5><retake_access>1</retake_access></level_5></pass_category>");
    }

    // A page showing c-exam9 with the stored levels, colours in its settings.
    struct shown_page
    {
        content_page_fixture f;
        bw_page_content page{nullptr, content_page_fixture::page_text(), QString()};
        QTableWidget* table = nullptr;

        // With show false the page is logged on and has its colours but no item is viewed, which
        // nothing_shown_and_filling needs. The rights text goes to the log-on unchanged.
        shown_page(bool server, const QString& rights = QString(), bool show = true)
        {
            page.server_connection = server;
            QStringList items = content_page_fixture::default_content();
            items.append(content_page_fixture::item("c-exam9", "Exam nine", 1, "0", "<a>ac-1</a>", stored_levels()));
            f.log_on(page, 5, "ac-1", rights, items);
            page.individual_display_level = 4;
            page.apply_individual_display_level();
            // The colours go into both the page's settings and the table's own copy, and before
            // the item is viewed, so that the first filling already finds them.
            page.database_settings.data += colours();
            page.individual_pass_category.settings.data += colours();
            if (show)
                page.view_button_slot("c-exam9");
            table = page.individual_pass_category.pass_category_table;
        }

        // Limited to c-exam9; tests that must see nothing queued at all check change_queue itself.
        pairs queued() const { return content_page_fixture::queued_for(page, QStringLiteral("c-exam9")); }
    };

private slots:
    void initTestCase()
    {
        QDir::setCurrent(bw_tag_record::program_folder());
        // Set once before any page is built, so delays that go through bw_time_scale are shortened
        // for every test here.
        bw_time_scale::set_factor(0.01);
    }

    void editors_open_on_the_stored_value_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("editor");   // combo, spin or none
        QTest::addColumn<int>("value");        // combo entry or spin value
        QTest::addColumn<int>("entries");
        QTest::newRow("colour of level 3 stored 4") << true << 2 << 1 << "combo" << 4 << 16;
        // Level 2 stores no colour, so the combo opens with nothing selected instead of on colour
        // 0, which is a real choice.
        QTest::newRow("colour absent") << true << 1 << 1 << "combo" << -1 << 16;
        QTest::newRow("retake access on a server") << true << 0 << 3 << "combo" << 0 << 3;
        QTest::newRow("retake access on the personal database") << false << 0 << 3 << "none" << 0 << 0;
        // Periods are stored from 1 while combo entries count from 0: stored 4 opens entry 3, the
        // last of four.
        QTest::newRow("period stored 4 is years") << true << 1 << 5 << "combo" << 3 << 4;
        QTest::newRow("period absent") << true << 2 << 5 << "combo" << -1 << 4;
        QTest::newRow("time stored 7") << true << 1 << 4 << "spin" << 7 << 0;
        QTest::newRow("time absent shows the minimum") << true << 2 << 4 << "spin" << 1 << 0;
        // The stored 9999 is shown as 4000, the spin box's maximum. The test also finds the queue
        // empty afterwards, so this cut alone changes no record.
        QTest::newRow("time above the range") << true << 3 << 4 << "spin" << 4000 << 0;
        // Level 1 stores retake_access 0 and level 5 stores 1. Neither is the timed retake, so
        // their time and period cells open no editor.
        QTest::newRow("time of a level without a timed retake") << true << 0 << 4 << "none" << 0 << 0;
        QTest::newRow("period of a level without a timed retake") << true << 4 << 5 << "none" << 0 << 0;
        // Descriptions are typed into the table item itself, so no widget is placed in the cell.
        QTest::newRow("description opens nothing") << true << 0 << 2 << "none" << 0 << 0;
    }

    void editors_open_on_the_stored_value()
    {
        QFETCH(bool, server);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, editor);
        QFETCH(int, value);
        QFETCH(int, entries);
        shown_page s(server);
        // Emitting the signal directly runs the page's click handling without a visible window;
        // real_clicks covers the mouse route.
        emit s.table->cellClicked(row, column);
        QWidget* widget = s.table->cellWidget(row, column);
        if (editor == "none")
            QVERIFY(!widget);
        else if (editor == "combo")
        {
            auto* combo = qobject_cast<QComboBox*>(widget);
            QVERIFY(combo);
            QCOMPARE(combo->count(), entries);
            QCOMPARE(combo->currentIndex(), value);
            QCOMPARE(s.page.pass_category_editor.editor_row, row);
            QCOMPARE(s.page.pass_category_editor.editor_column, column);
        }
        else
        {
            auto* spin = qobject_cast<QSpinBox*>(widget);
            QVERIFY(spin);
            QCOMPARE(spin->value(), value);
            QCOMPARE(spin->minimum(), 1);
            QCOMPARE(spin->maximum(), 4000);
        }
        // Opening an editor records nothing.
        QVERIFY(s.page.change_queue.isEmpty());
        // A click elsewhere takes the editor away.
        emit s.table->cellClicked(0, 0);
        // Cell 0,0 is a tick box that opens no editor of its own, so after this click no cell
        // should hold one and editor_row returns to -1.
        QVERIFY(!s.table->cellWidget(row, column));
        QCOMPARE(s.page.pass_category_editor.editor_row, -1);
    }

    void colour_entries()
    {
        shown_page s(true);
        emit s.table->cellClicked(2, 1);
        auto* combo = qobject_cast<QComboBox*>(s.table->cellWidget(2, 1));
        QVERIFY(combo);
        QCOMPARE(combo->itemText(3), QString("Colour 3"));
        // The entry carries no data of its own; its position is the colour number, so the order of
        // the entries must stay that of the colour numbers.
        QVERIFY(!combo->itemData(3).isValid());
        QCOMPARE(combo->iconSize(), QSize(12, 12));
        QCOMPARE(combo->width(), 150);
        QCOMPARE(combo->maxVisibleItems(), 16);
        // The swatch is the colour inside a grey frame; a colour without a value has a blank icon.
        const QImage swatch = combo->itemIcon(3).pixmap(12, 12).toImage();
        QCOMPARE(swatch.pixelColor(6, 6), QColor("#103333"));
        QCOMPARE(swatch.pixelColor(0, 0), QColor(Qt::gray));
        const QImage blank = combo->itemIcon(15).pixmap(12, 12).toImage();
        // Colour 15 has a label but no value, so its icon must be fully transparent and not a
        // framed swatch.
        QCOMPARE(blank.pixelColor(6, 6).alpha(), 0);
    }

    void choices_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("key");     // empty: nothing queued
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("cell");    // the cell's text, or its colour for column 1
        const QString ro = "<read_only>1</read_only>";
        // Choosing entry 0 must queue the text 0, a real colour number that must not be taken for
        // an absent value.
        QTest::newRow("first colour for level 3") << "" << 2 << 1 << 0 << "pass_category.level_3.colour" << "0"
                                                  << "#100000";
        QTest::newRow("a colour without a value paints white")
            << "" << 0 << 1 << 15 << "pass_category.level_1.colour" << "15" << "#ffffff";
        QTest::newRow("retake no") << "" << 0 << 3 << 1 << "pass_category.level_1.retake_access" << "1" << "No";
        QTest::newRow("retake after a time") << "" << 4 << 3 << 2 << "pass_category.level_5.retake_access" << "2"
                                             << "After a time";
        // The reverse of the period rule above: entry 1 is queued as 2.
        QTest::newRow("weeks are stored as 2") << "" << 1 << 5 << 1 << "pass_category.level_2.retake_time_period"
                                               << "2" << "weeks";
        // Read-only rows expect the cell to keep its stored look: colour 4 is 104444, and
        // retake_access 0 reads Yes.
        QTest::newRow("read-only colour") << ro << 2 << 1 << 0 << "" << "" << "#104444";
        QTest::newRow("read-only retake") << ro << 0 << 3 << 1 << "" << "" << "Yes";
    }

    void choices()
    {
        QFETCH(QString, rights);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, choice);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, cell);
        shown_page s(true, rights);
        emit s.table->cellClicked(row, column);
        auto* combo = qobject_cast<QComboBox*>(s.table->cellWidget(row, column));
        QVERIFY(combo);
        // A combo signals a change only when the index differs, so each row chooses an entry other
        // than the stored one; otherwise nothing would be tested.
        combo->setCurrentIndex(choice);
        if (key.isEmpty())
            QVERIFY(s.page.change_queue.isEmpty());
        else
            QCOMPARE(s.queued(), (pairs{{key, value}}));
        QTableWidgetItem* item = s.table->item(row, column);
        if (column == 1)
            QCOMPARE(item->background().color(), QColor(cell));
        else
            QCOMPARE(item->text(), cell);
        // The combo goes a quarter second later, read-only or not.
        QVERIFY(s.table->cellWidget(row, column));
        // The check above runs before control returns to the event loop, so no timer can have
        // fired yet. QTRY_VERIFY processes events until the combo is gone or its time limit
        // passes.
        QTRY_VERIFY(!s.table->cellWidget(row, column));
        QCOMPARE(s.page.pass_category_editor.editor_row, -1);
    }

    void retake_time()
    {
        for (const QString& rights : {QString(), QString("<read_only>1</read_only>")})
        {
            shown_page s(true, rights);
            emit s.table->cellClicked(1, 4);
            auto* spin = qobject_cast<QSpinBox*>(s.table->cellWidget(1, 4));
            QVERIFY(spin);
            spin->setValue(25);
            // The cell follows the spin box for both rights; only the queue differs. A read-only
            // combo choice, by contrast, leaves its cell as it was.
            QCOMPARE(s.table->item(1, 4)->text(), QString("25"));
            if (rights.isEmpty())
                QCOMPARE(s.queued(), (pairs{{"pass_category.level_2.retake_time_number", "25"}}));
            else
                QVERIFY(s.page.change_queue.isEmpty());
            // Zero is below the minimum, so the spin box itself raises it to 1.
            spin->setValue(0);
            QCOMPARE(spin->value(), 1);
            // No timer: the spin box stays until the next click.
            QTest::qWait(bw_time_scale::ms(500));
            // The wait is twice a combo's quarter second before scaling, so a similar timer on the
            // spin box would have shown itself by now.
            QVERIFY(s.table->cellWidget(1, 4));
        }
    }

    void ticks_and_descriptions()
    {
        shown_page s(true);
        // Level 2 becomes a pass; level 1 (stored a pass) stays; levels without a stored pass stay unticked.
        s.table->item(1, 0)->setCheckState(Qt::Checked);
        QCOMPARE(s.queued(), (pairs{{"pass_category.level_2.pass", "1"}}));
        s.table->item(0, 0)->setCheckState(Qt::Unchecked);
        // The queue keeps the order in which changes were made, not the order of the levels.
        QCOMPARE(s.queued(), (pairs{{"pass_category.level_2.pass", "1"}, {"pass_category.level_1.pass", "0"}}));
        // Ticked back to the stored value, the change leaves the queue.
        s.table->item(0, 0)->setCheckState(Qt::Checked);
        // Level 2 stores no pass at all, so unticking it must count as a return to the stored
        // state: an absent pass equals 0.
        s.table->item(1, 0)->setCheckState(Qt::Unchecked);
        QVERIFY(s.page.change_queue.isEmpty());

        // A partly ticked box says neither.
        s.table->item(2, 0)->setCheckState(Qt::PartiallyChecked);
        QVERIFY(s.page.change_queue.isEmpty());

        // Outer spaces are dropped and inner runs become one space before the text is queued.
        s.table->item(4, 2)->setText("  Well   done  ");
        QCOMPARE(s.queued(), (pairs{{"pass_category.level_5.result_description", "Well done"}}));
        s.page.change_queue.clear();

        // The retake ticks record on the click that toggled them.
        s.table->item(2, 7)->setCheckState(Qt::Checked);
        emit s.table->cellClicked(2, 7);
        s.table->item(3, 8)->setCheckState(Qt::Unchecked);
        emit s.table->cellClicked(3, 8);
        // Level 3 stores no password block, so its tick queues 1; level 4 stores a demand for
        // explanation, so its untick queues 0.
        QCOMPARE(s.queued(), (pairs{{"pass_category.level_3.retake_problem_block_verification_password", "1"},
                                    {"pass_category.level_4.retake_problem_demand_explanation", "0"}}));
        // A tick the level's retake rule disables takes no click.
        s.page.change_queue.clear();
        s.table->item(4, 7)->setCheckState(Qt::Checked);
        emit s.table->cellClicked(4, 7);
        // Level 1 has retake_access 0 and level 5 has 1, so neither offers the retake ticks, and
        // both clicks must be ignored even though the item above was ticked in code.
        emit s.table->cellClicked(0, 6);
        QVERIFY(s.page.change_queue.isEmpty());
    }

    void real_clicks()
    {
        shown_page s(true);
        s.page.resize(1280, 900);
        // The table's tab has to be in front and the window exposed before item rectangles are
        // read, or the mouse positions could miss the cells.
        s.page.tab_widget->setCurrentIndex(1);
        s.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.page));
        // The rectangle is in viewport coordinates, which is why the click goes to the viewport
        // and not to the table.
        const QRect colour = s.table->visualItemRect(s.table->item(2, 1));
        QTest::mouseClick(s.table->viewport(), Qt::LeftButton, Qt::NoModifier, colour.center());
        auto* combo = qobject_cast<QComboBox*>(s.table->cellWidget(2, 1));
        QVERIFY(combo);
        QCOMPARE(combo->currentIndex(), 4);
        // Closes the combo's list if it is open, so that the next click is meant for the table
        // alone.
        combo->hidePopup();
        const QRect tick = s.table->visualItemRect(s.table->item(1, 6));
        QTest::mouseClick(s.table->viewport(), Qt::LeftButton, Qt::NoModifier, tick.center());
        // The click took the colour combo away and ticked the override box.
        QVERIFY(!s.table->cellWidget(2, 1));
        // The expected value is read back from the box, so the check is that the queue and the box
        // agree after the click.
        const QString ticked = s.table->item(1, 6)->checkState() == Qt::Checked ? "1" : "0";
        QCOMPARE(s.queued(), (pairs{{"pass_category.level_2.retake_problem_override_verification", ticked}}));
    }

    void pushed_colours_paint_the_table()
    {
        shown_page s(true);
        QCOMPARE(s.table->item(2, 1)->background().color(), QColor("#104444"));
        // Only colour_4 is named as changed, the colour level 3 uses, so both its cell and its
        // entry in the editor's list should show the new data.
        s.page.update_data({"settings"}, {content_page_fixture::change(
                                              QString(), {"colour_4"},
                                              "<colour_4><value>abcdef</value><label>Sky</label></colour_4>")});
        // The item is viewed again to fill the table from the new settings; the test does not
        // claim that the push alone repaints it.
        s.page.view_button_slot("c-exam9");
        QCOMPARE(s.table->item(2, 1)->background().color(), QColor("#abcdef"));
        emit s.table->cellClicked(2, 1);
        auto* combo = qobject_cast<QComboBox*>(s.table->cellWidget(2, 1));
        QVERIFY(combo);
        QCOMPARE(combo->itemText(4), QString("Sky"));
    }

    // A colleague's value pushed over an unsent edit of a level is told as the
    // table shows it: the column's title, the level by its number and result
    // text, and the value as its cell reads; never a record key.
    void clash_is_told_as_the_table_shows_it_data()
    {
        QTest::addColumn<pairs>("edits");      // record key suffix and value, typed and not sent
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pushed");
        QTest::addColumn<QStringList>("told");  // what the notice holds
        // Stored 4, typed 5 and pushed 7 all differ, so a notice naming Colour 7 can only have
        // taken the pushed value.
        QTest::newRow("colour") << pairs{{"level_3.colour", "5"}} << "level_3.colour" << "7"
                                << QStringList{"Colour of pass category 3", "\"Colour 7\""};
        // Level 1 stores no description, so Distinction can come only from the other unsent edit:
        // the notice must name the level by what the table currently holds.
        QTest::newRow("colour of a named level")
            << pairs{{"level_1.result_description", "Distinction"}, {"level_1.colour", "5"}} << "level_1.colour" << "7"
            << QStringList{"Colour of pass category 1 \"Distinction\"", "\"Colour 7\""};
        QTest::newRow("retake") << pairs{{"level_5.retake_access", "0"}} << "level_5.retake_access" << "2"
                                << QStringList{"Retake of pass category 5", "\"After a time\""};
        QTest::newRow("period") << pairs{{"level_2.retake_time_period", "1"}} << "level_2.retake_time_period" << "2"
                                << QStringList{"Period of pass category 2", "\"weeks\""};
        // The pushed 1 equals what level 3 already stores, yet it still clashes with the unsent 0
        // and must be told.
        QTest::newRow("override tick") << pairs{{"level_3.retake_problem_override_verification", "0"}}
                                       << "level_3.retake_problem_override_verification" << "1"
                                       << QStringList{"Override of pass category 3", "\"on\""};
        QTest::newRow("passwords tick") << pairs{{"level_4.retake_problem_block_verification_password", "1"}}
                                        << "level_4.retake_problem_block_verification_password" << "0"
                                        << QStringList{"Passwords of pass category 4", "\"off\""};
    }

    void clash_is_told_as_the_table_shows_it()
    {
        QFETCH(pairs, edits);
        QFETCH(QString, key);
        QFETCH(QString, pushed);
        QFETCH(QStringList, told);
        shown_page s(true);
        const QString prefix = QStringLiteral("pass_category.");
        for (const auto& edit : edits)
            s.page.record_individual_change(prefix + edit.first, edit.second);
        // Every edit differs from its stored value. One that matched would drop out of the queue,
        // and the push would then have nothing to clash with.
        QCOMPARE(s.queued().size(), edits.size());
        // The spy starts after the edits, so it counts only notices caused by the push.
        QSignalSpy said(&s.page, &bw_admin_page::notice_display);
        bw_tag_record data;
        data.set_tag(prefix + key, pushed);
        s.page.update_data({"content_records"}, {content_page_fixture::change("c-exam9", {prefix + key}, data.data)});
        // One notice is expected even when two edits wait, because only one of them has the pushed
        // key.
        QCOMPARE(said.size(), 1);
        const QString notice = said.first().first().toString();
        for (const QString& part : told)
            QVERIFY2(notice.contains(part), qPrintable(notice));
        // The record keys must not leak into the text; the whole notice is printed on failure.
        QVERIFY2(!notice.contains(QLatin1String("pass_category")) && !notice.contains(QLatin1String("level_")),
                 qPrintable(notice));
    }

    void picture()
    {
        shown_page s(true);
        s.page.resize(1280, 900);
        s.page.tab_widget->setCurrentIndex(1);
        s.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.page));
        // Opens the colour editor first, so the saved picture shows the table with a combo in
        // place.
        emit s.table->cellClicked(2, 1);
        QVERIFY(s.table->cellWidget(2, 1));
        const QString folder = BW_SCREENSHOT_DIR;
        // Saving does not create folders, so the target must exist before the grab is written;
        // mkpath also succeeds when it already does.
        QDir().mkpath(folder);
        QVERIFY(s.page.grab().save(folder + "/content_pass_categories.png"));
    }

    void nothing_shown_and_filling()
    {
        shown_page s(true, QString(), false);
        emit s.table->cellClicked(2, 1);
        auto* combo = qobject_cast<QComboBox*>(s.table->cellWidget(2, 1));
        QVERIFY(combo);
        // With no item viewed the editor opens on entry 0, unlike a viewed level without a colour,
        // which opens on -1. The choice below has no record to go to, so nothing is queued, yet
        // the combo still leaves on its timer.
        QCOMPARE(combo->currentIndex(), 0);
        combo->setCurrentIndex(3);
        QVERIFY(s.page.change_queue.isEmpty());
        QTRY_VERIFY(!s.table->cellWidget(2, 1));

        // Showing an item writes the table without recording it.
        s.page.view_button_slot("c-exam9");
        QVERIFY(s.page.change_queue.isEmpty());
        // Level 1 stores colour 2, whose value from the helper is 102222.
        QCOMPARE(s.table->item(0, 1)->background().color(), QColor("#102222"));
        // While filling is set a click opens no editor. It has to be cleared again, or the clicks
        // that follow would be ignored too.
        s.page.filling = true;
        emit s.table->cellClicked(2, 1);
        QVERIFY(!s.table->cellWidget(2, 1));
        s.page.filling = false;

        // A choice after the editor went away records nothing.
        emit s.table->cellClicked(2, 1);
        // Removing the cell widgets may delete the combo at once or only later. QPointer turns
        // null on deletion, so the late choice is made only if the object still exists, and must
        // then queue nothing.
        QPointer<QComboBox> late = qobject_cast<QComboBox*>(s.table->cellWidget(2, 1));
        QVERIFY(late);
        s.page.remove_all_cell_widgets();
        if (late)
            late->setCurrentIndex(1);
        QVERIFY(s.page.change_queue.isEmpty());
    }
};

// Widgets, icons and window grabs need a full QApplication, which this macro creates.
QTEST_MAIN(tst_content_categories)
#include "tst_content_categories.moc"
