// Every date field of every page, as a person types a date into it: over the
// whole date shown, a date in the field's range is the date taken, and a
// date past its range is refused with a message naming the range, the date
// unchanged. The toolkit's own edit dropped the first part of a typed date
// wherever a range was set (2027-06-30 over 2026-12-22 gave 2026-06-30).
// A date partly typed and ended by the save itself (a click on Save, which
// takes no focus, or a change of tab) is what the server then holds, in the
// accounts' form and in their found table's cell. Run again under a locale
// whose own dates have a two-digit year.
#include <QDateEdit>
#include <QDir>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "admin_dock_session.h"
#include "admin_view_clicks.h"
#include "bw_date_edit.h"
#include "bw_dock.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_time_scale.h"
#include "scripted_answers.h"

class tst_typed_dates_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    QTemporaryDir folder;

    // Ctrl+A and the date's text, key by key, then Tab away.
    static void type_date(QDateEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
        bw_time_scale::set_factor(0.01);
        // The run under another locale is that locale's only where the
        // toolkit took it from the environment.
        const QString asked = QString::fromLocal8Bit(qgetenv("LANG"));
        if (qEnvironmentVariableIsEmpty("LC_ALL") && asked.startsWith(QLatin1String("en_US")))
        {
            QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
            QVERIFY2(!QLocale().dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy")),
                     qPrintable(QLocale().dateFormat(QLocale::ShortFormat)));
        }
    }

    // A date left partly typed, ended by the save: completed (a part left
    // out keeps the date's own) or refused with its range, before anything
    // is sent. Every part is typed short of its width, so the date itself
    // never ends the typing. (The click also moves the focus to the page's
    // scroll area; the save ends the typing whether or not the focus moves,
    // as with the save key, which moves none.)
    void partly_typed_date_ended_by_the_save_data()
    {
        QTest::addColumn<bool>("in_cell");       // the found table's Expiry cell, or the view tab's Expiry
        QTest::addColumn<QString>("account");    // ac-1 expires 2099-12-22, ac-2 holds no date
        QTest::addColumn<QString>("typed");      // "Y" stands for the year after next
        QTest::addColumn<bool>("by_tab");        // ended by a click on the find tab, not on Save
        QTest::addColumn<QString>("stored");     // "" for refused: the server keeps its value
        QTest::newRow("form, over a date, Save") << false << "ac-1" << "Y-6-3" << false << "Y0603";
        QTest::newRow("form, over a date, day left out") << false << "ac-1" << "Y-6" << false << "Y0622";
        QTest::newRow("form, over a date, the find tab") << false << "ac-1" << "Y-6-3" << true << "Y0603";
        QTest::newRow("form, no date, Save") << false << "ac-2" << "Y-6-3" << false << "Y0603";
        QTest::newRow("form, no date, day left out") << false << "ac-2" << "Y-6" << false << "";
        QTest::newRow("cell, over a date, Save") << true << "ac-1" << "Y-6-3" << false << "Y0603";
        QTest::newRow("cell, over a date, day left out") << true << "ac-1" << "Y-6" << false << "Y0622";
        QTest::newRow("cell, out of range, Save") << true << "ac-1" << "2100-1-2" << false << "";
    }

    void partly_typed_date_ended_by_the_save()
    {
        using namespace admin_view_clicks;
        QFETCH(bool, in_cell);
        QFETCH(QString, account);
        QFETCH(QString, typed);
        QFETCH(bool, by_tab);
        QFETCH(QString, stored);
        const QString year = QString::number(QDate::currentDate().year() + 2);
        typed.replace(QLatin1Char('Y'), year);
        stored.replace(QLatin1Char('Y'), year);

        // The save's waits at their own length: a loaded machine is slow to answer.
        struct scale_kept
        {
            double kept = bw_time_scale::factor();
            ~scale_kept() { bw_time_scale::set_factor(kept); }
        } scale;
        bw_time_scale::set_factor(1.0);
        admin_dock_session s;
        s.server.database().set_record("accounts", "<bwid>ac-1</bwid><name>Alpha</name><status>1</status>"
                                                   "<expiry>20991222</expiry>");
        s.server.database().set_record("accounts", "<bwid>ac-2</bwid><name>Beta</name><status>1</status>"
                                                   "<expiry>0</expiry>");
        s.server.log_on().user_type = 5;
        QVERIFY(s.start_on_page(specification, QStringLiteral("page_accounts")));
        bw_page_accounts* page = s.dock->page_accounts;
        const QString before = held(s.server, "accounts", account, "expiry");

        bw_date_edit* edit = nullptr;
        QPushButton* save = nullptr;
        if (in_cell)
        {
            find_all(page);
            const int row = page->found_row_of(account);
            QVERIFY(row >= 0);
            QTableWidgetItem* cell = page->found_table->item(row, 6);
            page->found_table->scrollToItem(cell);
            QTest::mouseClick(page->found_table->viewport(), Qt::LeftButton, Qt::NoModifier,
                              page->found_table->visualItemRect(cell).center());
            QTRY_VERIFY(page->found_table->cellWidget(row, 6));
            edit = qobject_cast<bw_date_edit*>(page->found_table->cellWidget(row, 6));
            save = page->save_button;
        }
        else
        {
            view(page, account);
            edit = qobject_cast<bw_date_edit*>(page->individual_expiry.date_edit.data());
            QVERIFY(edit);
            bring_into_view(page, edit);
            save = page->individual_save_button;
        }
        QVERIFY(edit);
        const QString shown_before = edit->text();
        const QString first = edit->locale().toString(edit->first_date(), edit->displayFormat());
        const QString last = edit->locale().toString(edit->maximumDate(), edit->displayFormat());
        click(edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);
        QVERIFY2(edit->typing(), qPrintable(edit->text()));
        const QPointer<bw_date_edit> typed_into = edit;

        if (by_tab)
            click_tab(page->tab_widget, page->tab_widget->indexOf(page->find_tab));
        else
            click(save);
        if (!stored.isEmpty())
        {
            QTRY_COMPARE_WITH_TIMEOUT(held(s.server, "accounts", account, "expiry"), stored, slow);
            return;
        }
        // Refused: nothing sent, the range named, the date as it was.
        QVERIFY(page->change_queue.isEmpty());
        QVERIFY(page->sent_unconfirmed.isEmpty());
        QCOMPARE(held(s.server, "accounts", account, "expiry"), before);
        const QString message = told(s.dock.get());
        QVERIFY2(message.contains(first) && message.contains(last), qPrintable(message));
        if (!in_cell)
            QCOMPARE(typed_into->text(), shown_before);
    }

    void every_date_field_takes_a_typed_date_whole()
    {
        scripted_answers answers;
        bw_test_dock_session s;
        s.server.database().set_record("accounts", "<bwid>ac-1</bwid><name>Alpha</name><expiry>20261222</expiry>");
        s.server.log_on().user_type = 5;
        QVERIFY(s.start(specification, folder.path()));
        QVERIFY(s.wait_for_status());
        bw_dock& dock = *s.dock;
        QStringList covered;
        QStringList left_to_the_toolkit;
        QStringList two_digit_years;
        for (int index = 0; index < dock.page_stack->count(); ++index)
        {
            QWidget* page = dock.page_stack->widget(index);
            dock.page_stack->setCurrentWidget(page);
            for (QDateEdit* plain : page->findChildren<QDateEdit*>())
            {
                const QString name = page->objectName() + "/" + plain->objectName();
                auto* edit = qobject_cast<bw_date_edit*>(plain);
                QVERIFY2(edit, qPrintable(name + " is not the shared date edit"));
                // Reached as the person would reach it: on show and enabled.
                for (QWidget* w = edit; w && w != dock.page_stack; w = w->parentWidget())
                {
                    w->setEnabled(true);
                    w->show();
                }
                if (auto* tabs = qobject_cast<QTabWidget*>(edit->parentWidget()))
                    tabs->setCurrentWidget(edit);
                dock.show();
                QVERIFY(QTest::qWaitForWindowExposed(&dock));
                QApplication::setActiveWindow(&dock);
                const QString format = edit->displayFormat();
                // A field with no format of its own shows the locale's, whose
                // year may have two digits: the typing above is then bypassed.
                if (!format.contains("yyyy"))
                {
                    two_digit_years.append(name + " (" + format + ")");
                    continue;
                }
                if (format.contains("MMMM") || format.contains("ddd"))
                {
                    left_to_the_toolkit.append(name + " (" + format + ")");
                    continue;
                }
                const QDate first = edit->first_date();
                const QDate last = edit->maximumDate();
                QVERIFY2(first.isValid() && last.isValid() && first < last, qPrintable(name));
                // Shown: a date of the range, then another typed over it.
                const QDate shown = qMax(first, QDate(2026, 12, 22));
                edit->setDate(shown);
                const QDate wanted = qMin(last, shown.addYears(1).addMonths(-6).addDays(8));
                QVERIFY2(wanted != shown, qPrintable(name));
                QList<QDate> changes;
                auto watch = connect(edit, &QDateEdit::dateChanged, [&](const QDate& d) { changes.append(d); });
                type_date(edit, edit->locale().toString(wanted, format));
                QVERIFY2(edit->date() == wanted, qPrintable(name + ": " + edit->date().toString(Qt::ISODate)
                                                             + " instead of " + wanted.toString(Qt::ISODate)));
                QCOMPARE(changes, QList<QDate>{wanted});

                // Past the range: refused, named, unchanged.
                QString refused;
                auto told = connect(edit, &bw_date_edit::typed_date_refused, [&](const QString& m) { refused = m; });
                changes.clear();
                type_date(edit, edit->locale().toString(last.addYears(1), format));
                QVERIFY2(edit->date() == wanted, qPrintable(name));
                QVERIFY2(changes.isEmpty(), qPrintable(name));
                QVERIFY2(refused.contains(edit->locale().toString(first, format))
                             && refused.contains(edit->locale().toString(last, format)),
                         qPrintable(name + ": " + refused));
                QCOMPARE(edit->text(), edit->locale().toString(wanted, format));
                disconnect(watch);
                disconnect(told);
                covered.append(name);
            }
        }
        qInfo("date fields typed into: %s", qPrintable(covered.join(", ")));
        qInfo("left to the toolkit (names of months or days): %s", qPrintable(left_to_the_toolkit.join(", ")));
        QVERIFY2(two_digit_years.isEmpty(), qPrintable("no four-digit year: " + two_digit_years.join(", ")));
        for (const char* field : {"global_edit_expiry_date", "individual_expiry", "create_import_end_date",
                                  "default_valid_from", "individual_valid_from", "individual_valid_until",
                                  "results_start_date", "results_end_date", "individual_date_of_birth",
                                  "individual_registered_date"})
        {
            bool reached = false;
            for (const QString& name : covered)
                reached = reached || name.endsWith(QLatin1String(field));
            QVERIFY2(reached, field);
        }
        // Server Logs: a From and a To on each log tab.
        QVERIFY2(covered.filter("page_logs/").size() >= 2, qPrintable(covered.join(", ")));
    }
};

QTEST_MAIN(tst_typed_dates_loopback)
#include "tst_typed_dates_loopback.moc"
