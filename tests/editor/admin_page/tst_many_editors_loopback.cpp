// The seeded simulation of two or three administrators on one page: each a
// real dock on its own connection to one loopback test server that relays
// every saved change to the other logged-on editors. The steps a seed plays
// are drawn from every form control of the page's view tab (found from the
// widgets the page built from its definitions, so a control added later is
// played too), the lists of ticks, the pass categories, the results rules and
// categories of an exam, the account logo, saves, saves held by the server so
// that they cross in flight, another record viewed with Yes or No to the save
// question, and records created and deleted on the server. At every quiet
// point each editor's screen shows what the server holds, or an edit of its
// own not sent yet; no change of a person is gone from both the server and
// the screen without a word to that person; the server holds no row element
// its list does not hold. A failure prints the seed and the steps;
// BW_MANY_EDITORS_SEEDS="s1,s2" replays seeds. The suite runs fixed seeds and
// fails when a kind of step is never played;
// scripts/run_two_editor_simulation.sh runs new seeds for a stated time.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_page_accounts.h"
#include "bw_picture_fetch.h"
#include "bw_page_content.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_form_controls.h"
#include "bw_test_people.h"
#include "bw_test_request.h"
#include "bw_test_server_relay.h"
#include "bw_test_server_accounts.h"
#include "bw_test_server_groups.h"
#include "bw_test_server_users.h"
#include "bw_time_scale.h"
#include "admin_dock_session.h"
#include "admin_view_clicks.h"
#include "control_driver.h"
#include "scripted_answers.h"

namespace
{
using namespace admin_view_clicks;

using control_driver::view_control_of;

// A control of the view tab that stands for a key of the record.
struct keyed_control
{
    QString key;
    int kind = 0;
    bw_tag_record definition;
    QPointer<QWidget> widget;
};

// The caption a grid shows before a widget, where it has one.
QString caption_before(QWidget* widget)
{
    if (!widget || !widget->parentWidget())
        return QString();
    QGridLayout* grid = nullptr;
    int index = -1;
    for (QGridLayout* layout : widget->parentWidget()->findChildren<QGridLayout*>())
        if ((index = layout->indexOf(widget)) >= 0)
        {
            grid = layout;
            break;
        }
    if (!grid)
        return QString();
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    QLayoutItem* before = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
    auto* label = before ? qobject_cast<QLabel*>(before->widget()) : nullptr;
    return label ? label->text().simplified() : QString();
}

// The view tab's controls with the record key each stands for: the key the
// page itself gives the control, else the key its name carries.
QList<keyed_control> keyed_controls(bw_admin_page* page, const QString& record, QStringList* unkeyed)
{
    QStringList candidates;
    const QRegularExpression tag(QStringLiteral("<([a-z][a-z0-9_]*)>"));
    for (auto match = tag.globalMatch(record); match.hasNext();)
        candidates.append(match.next().captured(1));
    const QList<bw_test_form_controls::control> controls = bw_test_form_controls::of(page->view_tab);
    for (const bw_test_form_controls::control& item : controls)
    {
        const QString named = QString(item.key).remove(QRegularExpression(QStringLiteral("^individual_")));
        candidates << named << QString(named).remove(QRegularExpression(QStringLiteral("_box$")));
    }
    candidates.removeDuplicates();
    QList<keyed_control> keyed;
    for (const bw_test_form_controls::control& item : controls)
    {
        if (item.kind == e_form_control_type::label || item.kind == e_form_control_type::push_button
            || item.kind == e_form_control_type::tab_widget || item.kind == e_form_control_type::time_edit
            || item.kind == e_form_control_type::entry_table || item.kind == e_form_control_type::code_table)
            continue;
        if (item.kind == e_form_control_type::group_box
            && bw_tag_record(item.definition).get_tag_int("checkable", 1) != 1)
            continue;
        QString key;
        for (const QString& candidate : candidates)
        {
            const bw_form_control* control = view_control_of(page, candidate);
            if (control && control_driver::holds_widget(*control, item.widget.data(), true))
            {
                key = candidate;
                break;
            }
        }
        const QString named = QString(item.key).remove(QRegularExpression(QStringLiteral("^individual_")));
        if (key.isEmpty() && record.contains(QLatin1Char('<') + named + QLatin1Char('>')))
            key = named;
        // Else the key whose caption the page gives as the control's own.
        // Lines sharing one caption (the address lines) end in the same number as their keys.
        const QString caption = caption_before(item.widget);
        for (int at = 0; key.isEmpty() && !caption.isEmpty() && at < candidates.size(); ++at)
            if (record.contains(QLatin1Char('<') + candidates.at(at) + QLatin1Char('>'))
                && page->field_caption(candidates.at(at)) == caption
                && (!item.key.back().isDigit() || candidates.at(at).back() == item.key.back()))
                key = candidates.at(at);
        if (item.kind == e_form_control_type::pass_category_table)
            key = QStringLiteral("pass_category");
        // A stored password is never shown: its line holds a mark, not the value.
        if (key.isEmpty() || key == QLatin1String("bwid") || key == QLatin1String("password"))
        {
            if (unkeyed)
                unkeyed->append(item.key);
            continue;
        }
        keyed.append({key, item.kind, bw_tag_record(item.definition), item.widget});
    }
    return keyed;
}

// True when a control shows a stored value as it must.
bool shows(const keyed_control& item, const QString& stored, const QString& shown)
{
    // A menu whose record holds nothing shows its "0" entry, as the page reads none.
    if (item.kind == e_form_control_type::combo_box && stored.isEmpty() && shown == QLatin1String("0"))
        return true;
    return bw_test_form_controls::shows(item.kind, item.definition, bw_test_form_controls::expected_shown(item.widget, stored),
                                        shown);
}

// The keys of each group of settings a content item can borrow from a lender.
const QHash<QString, QStringList>& borrowed_keys()
{
    static const QHash<QString, QStringList> groups = {
        {QStringLiteral("advanced_borrow"),
         {QStringLiteral("proxy"), QStringLiteral("valid_for_type"), QStringLiteral("valid_for"),
          QStringLiteral("valid_from"), QStringLiteral("valid_until")}},
        {QStringLiteral("pass_categories_borrow"), {QStringLiteral("pass_category")}}};
    return groups;
}

// The group a key is borrowed with; "" for a key never borrowed.
QString borrow_group_of(const QString& key)
{
    for (auto group = borrowed_keys().constBegin(); group != borrowed_keys().constEnd(); ++group)
        if (group.value().contains(key))
            return group.key();
    return QString();
}

// True when the page holds an unsent change of the key for the record (an emptied list too).
bool is_queued(const bw_admin_page* page, const QString& bwid, const QString& key)
{
    for (const change_queue_entry& entry : page->change_queue)
        if (entry.bwid == bwid && bw_admin_page::queued_keys(entry).contains(key))
            return true;
    return false;
}

// The server's answer to a page's change command.
bw_test_reply answer_change(bw_test_server& server, int page_kind, const bw_test_request& request)
{
    if (page_kind == 0)
        return bw_test_server_users::of(server).answer(request);
    if (page_kind == 1)
        return bw_test_server_groups::of(server).answer(request);
    if (page_kind == 2)
        return bw_test_server_accounts::of(server).answer(request);
    return *server.content_commands().answer(server, request);
}

const char* kind_name(int kind)
{
    switch (kind)
    {
    case e_form_control_type::group_box: return "group box";
    case e_form_control_type::line_edit: return "line";
    case e_form_control_type::text_edit: return "text box";
    case e_form_control_type::combo_box: return "menu";
    case e_form_control_type::spin_box: return "number";
    case e_form_control_type::date_edit: return "date";
    case e_form_control_type::check_box: return "tick box";
    case e_form_control_type::radio_button: return "radio button";
    case e_form_control_type::list_table: return "list of ticks";
    case e_form_control_type::pass_category_table: return "pass categories";
    default: return "other";
    }
}

// The rows and ticks of a list of ticks as its table shows them.
QHash<QString, bool> ticks_of(QTableWidget* list)
{
    QHash<QString, bool> rows;
    for (int row = 0; list && row < list->rowCount(); ++row)
        if (list->item(row, 0) && list->item(row, 1) && !list->isRowHidden(row))
            rows.insert(list->item(row, 0)->text(), list->item(row, 1)->checkState() == Qt::Checked);
    return rows;
}

QStringList rows_of(const QString& key, const QString& value)
{
    QStringList rows;
    QString tag;
    bw_three_way_merge::read_list(key, QString(value).remove(QLatin1Char('\n')), rows, tag);
    return rows;
}

// True when the page's unsent edit of a list changes the row from the list
// the edit was made over: a row ticked off and on again is no change of the
// person's, though other rows of the list stay queued.
bool queue_changes_row(const bw_admin_page* page, const QString& bwid, const QString& key, const QString& row)
{
    for (const change_queue_entry& entry : page->change_queue)
        if (entry.bwid == bwid && bw_admin_page::queued_keys(entry).contains(key))
            return !entry.base_values.contains(key)
                   || rows_of(key, entry.base_values.value(key)).contains(row)
                          != rows_of(key, entry.change_data.get_tag(key)).contains(row);
    return false;
}

// The result texts of the pass categories table, a line per level.
QString pass_texts_shown(bw_table_widget* table)
{
    QStringList lines;
    for (int row = 0; table && row < table->rowCount(); ++row)
        lines.append(table->item(row, 2) ? table->item(row, 2)->text() : QString());
    return lines.join(QLatin1Char('\n'));
}

QString pass_texts_held(const QString& pass_category, int levels)
{
    const bw_tag_record record(pass_category);
    QStringList lines;
    for (int level = 1; level <= levels; ++level)
        lines.append(bw_tag_record(record.get_tag(QStringLiteral("level_%1").arg(level))).get_tag("result_description"));
    return lines.join(QLatin1Char('\n'));
}

// A table cell typed into as a person does: a double click, all selected, the text, Return.
bool type_into_table_cell(QTableWidget* table, int row, int column, const QString& text)
{
    QTableWidgetItem* cell = table->item(row, column);
    if (!cell)
        return false;
    table->scrollToItem(cell);
    const QPoint at = table->visualItemRect(cell).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (!QTest::qWaitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, 3000))
        return false;
    QWidget* editor = QApplication::focusWidget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return QTest::qWaitFor([&] { return table->item(row, column) && table->item(row, column)->text() == text; }, 3000);
}

// A tick column's cell clicked at its box.
bool click_tick(QTableWidget* table, int row)
{
    QTableWidgetItem* cell = table->item(row, 1);
    if (!cell)
        return false;
    const Qt::CheckState before = cell->checkState();
    table->scrollToItem(cell);
    const QRect rect = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 10, rect.center().y()));
    return QTest::qWaitFor([&] { return table->item(row, 1) && table->item(row, 1)->checkState() != before; }, 3000);
}

// The ticked rows of a rules or categories table, in the order shown.
QStringList ticked_rows(QTableWidget* table)
{
    QStringList ids;
    if (!table)
        return ids;
    for (int visual = 0; visual < table->rowCount(); ++visual)
    {
        const int row = table->verticalHeader()->logicalIndex(visual);
        if (table->item(row, 1) && table->item(row, 1)->checkState() == Qt::Checked && table->item(row, 0))
            ids.append(table->item(row, 0)->text());
    }
    return ids;
}

// A small picture file for the logo.
QString logo_file(const QString& folder, int variant)
{
    const QString path = folder + QStringLiteral("/logo%1.png").arg(variant);
    if (!QFile::exists(path))
    {
        QImage image(24, 12, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((variant * 47) % 360, 200, 200));
        image.save(path);
    }
    return path;
}
} // namespace

class tst_many_editors_loopback : public QObject
{
    Q_OBJECT

    QString specification;
    // How often each kind of step was played, over the seeds run.
    QMap<QString, int> played;
    // How often each control was played, per page.
    QMap<QString, QSet<QString>> controls_played;
    QMap<QString, int> controls_offered;

    // Seeds that pass and between them play every kind of step (8 with three
    // editors); seeds that still find faults are replayed by name.
    // 946725987 found a person's save of a field, made after being told a
    // colleague had changed it, counted as no change: a later save that took
    // it out again was not told.
    static QList<quint32> fixed_seeds() { return {1, 4, 8, 946725987}; }

    // The kinds of step every run of the fixed seeds must play.
    static QStringList required_kinds()
    {
        return {"users page",         "user groups page",     "accounts page",        "content page",
                "three editors",      "edit of a line",           "edit of a text box",       "edit of a menu",
                "edit of a number",       "edit of a date",           "edit of a tick box",       "edit of a list of ticks",
                "edit of the pass categories", "rule added",        "rule removed",         "rule reordered",
                "rule text typed",    "category text typed",  "borrowing chosen",     "logo changed",
                "save",               "save held in flight",  "held saves let through", "a save landing while another is held",
                "another record viewed with Yes", "another record viewed with No",
                "another record viewed while a save is held", "record created on the server",
                "record deleted on the server", "quiet point checked"};
    }

    // The server's records: people, groups, accounts and content, an exam
    // with pass categories, results rules and a category, two exams that
    // lend, an account with every field; relaying on, a super user logging on.
    static void fill_server(bw_test_dock_session& s)
    {
        bw_test_people::fill(s.server.database(), 10);
        // An exam with pass categories, results rules and a category, and two exams that lend.
        s.server.database().set_record(
            QStringLiteral("content_records"),
            QStringLiteral("<bwid>c-exam-g</bwid><name>Graded exam</name><c_type>1</c_type><status>1</status>"
                           "<version0>v</version0><account_id><a>ac-1</a></account_id><pass_category>"
                           "<level_1><pass>1</pass><result_description>Pass</result_description></level_1>"
                           "<level_2><pass>1</pass><result_description>Merit</result_description></level_2>"
                           "</pass_category><pass_rules><rule_list>rule-0001,rule-0002</rule_list><rule-0001>"
                           "<rule_type>0</rule_type><level>1</level><cat>0</cat><comp>3</comp><num>50</num>"
                           "<text>Well done</text></rule-0001><rule-0002><rule_type>0</rule_type><level>2</level>"
                           "<cat>0</cat><comp>3</comp><num>80</num><text></text></rule-0002></pass_rules><bwcats>"
                           "<cat_list>cat-0001</cat_list><cat-0001><cat_name>Part one</cat_name><cat_type>0</cat_type>"
                           "<force>0</force><s_list></s_list><text></text></cat-0001></bwcats>"));
        for (const QString& lender : {QStringLiteral("c-lender-1"), QStringLiteral("c-lender-2")})
            s.server.database().set_record(QStringLiteral("content_records"),
                                           QStringLiteral("<bwid>%1</bwid><name>Lender %1</name><c_type>1</c_type><status>1"
                                                          "</status><lend_settings>1</lend_settings><account_id><a>ac-1</a>"
                                                          "</account_id>")
                                               .arg(lender));
        s.server.database().set_record(QStringLiteral("accounts"),
                                       QStringLiteral("<bwid>ac-2</bwid><name>Brackwater Academy</name><status>1</status>"
                                                      "<id_number>4410</id_number><maximum_users>500</maximum_users>"
                                                      "<maximum_logged_on_users>50</maximum_logged_on_users><expiry>20991231"
                                                      "</expiry><result_credits>20</result_credits><service_display_name>"
                                                      "Brackwater</service_display_name><email_results_to>office@example.org"
                                                      "</email_results_to><payment_method>1</payment_method><address_1>"
                                                      "Quay Road</address_1><address_2>Brackwater</address_2><address_3>"
                                                      "</address_3>"));
        bw_test_server_relay::of(s.server).on = true;
        s.server.log_on().user_type = 5;
        s.server.log_on().user_details = QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner"
                                                        "</last_name><account_id>ac-1</account_id>");
    }

    // One editor on the filled server, showing the page.
    bool start_one(admin_dock_session& s, const QString& page_name)
    {
        fill_server(s);
        return s.start_on_page(specification, page_name);
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
        bw_time_scale::set_factor(1.0);
    }

    void cleanupTestCase()
    {
        if (played.isEmpty())
            return;
        QStringList lines;
        for (auto kind = played.constBegin(); kind != played.constEnd(); ++kind)
            lines << QStringLiteral("%1: %2").arg(kind.key()).arg(kind.value());
        qInfo().noquote() << "simulation played:" << lines.join(QStringLiteral(", "));
        QStringList reach;
        for (auto page = controls_offered.constBegin(); page != controls_offered.constEnd(); ++page)
            reach << QStringLiteral("%1 %2 of %3").arg(page.key()).arg(controls_played.value(page.key()).size()).arg(page.value());
        qInfo().noquote() << "controls played:" << reach.join(QStringLiteral(", "));
        if (!qEnvironmentVariableIsEmpty("BW_MANY_EDITORS_SEEDS") || played.value(QStringLiteral("seeds")) < fixed_seeds().size())
            return;
        QStringList never;
        for (const QString& kind : required_kinds())
            if (played.value(kind) == 0)
                never << kind;
        QVERIFY2(never.isEmpty(), qPrintable(QStringLiteral("never played: ") + never.join(QStringLiteral(", "))));
    }

    // A colleague's change of the lend box reaches the other screens: the
    // box shows what the server holds after each save, both ways.
    void pushed_lend_box_is_shown()
    {
        admin_dock_session s;
        fill_server(s);
        QVERIFY(s.start(specification, s.folder.path()) && s.start_second_editor(specification, s.folder.path()));
        QVERIFY(s.wait_for_status());
        bw_dock* docks[2] = {s.dock.get(), s.second_dock.get()};
        bw_page_content* pages[2] = {nullptr, nullptr};
        for (int who = 0; who < 2; ++who)
        {
            docks[who]->combo_change(QStringLiteral("page_content"));
            docks[who]->resize(1200, 900);
            docks[who]->show();
            QVERIFY(QTest::qWaitForWindowExposed(docks[who]));
            pages[who] = docks[who]->page_content;
            QVERIFY(QTest::qWaitFor([&] {
                docks[who]->activateWindow();
                return docks[who]->isActiveWindow();
            }));
            view(pages[who], QStringLiteral("c-exam-g"));
        }
        for (const QString& wanted : {QStringLiteral("1"), QStringLiteral("0")})
        {
            QVERIFY(QTest::qWaitFor([&] {
                docks[0]->activateWindow();
                return docks[0]->isActiveWindow();
            }));
            QCheckBox* a_box = pages[0]->individual_lend_settings.check_box;
            QVERIFY(a_box);
            bring_into_view(pages[0], a_box);
            a_box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(a_box, Qt::Key_Space);
            click(pages[0]->individual_save_button);
            QTRY_COMPARE_WITH_TIMEOUT(held(s.server, QStringLiteral("content_records"), QStringLiteral("c-exam-g"),
                                           QStringLiteral("lend_settings")),
                                      wanted, slow);
            QTRY_COMPARE_WITH_TIMEOUT(stored_value(pages[1], QStringLiteral("lend_settings")), wanted, slow);
            QTRY_COMPARE(pages[1]->individual_lend_settings.check_box->isChecked(), wanted == QLatin1String("1"));
        }
    }

    // A rule's text typed, the rule moved and unticked, then saved (with the
    // text saved first, or all in one save): the save leaves no element of
    // the rule outside the rule list.
    void rule_removed_after_its_text_was_typed_data()
    {
        QTest::addColumn<bool>("text_saved_first");
        QTest::addColumn<bool>("moved");
        QTest::newRow("text saved, moved, unticked") << true << true;
        QTest::newRow("text unsent, unticked") << false << false;
        QTest::newRow("text unsent, moved, unticked") << false << true;
    }

    void rule_removed_after_its_text_was_typed()
    {
        QFETCH(bool, text_saved_first);
        QFETCH(bool, moved);
        admin_dock_session s;
        QVERIFY(start_one(s, QStringLiteral("page_content")));
        bw_page_content* page = s.dock->page_content;
        const QString table = QStringLiteral("content_records");
        const QString exam = QStringLiteral("c-exam-g");
        bw_edit* editor = open_editor(s.dock.get(), page, exam, 0);
        QVERIFY(editor && editor->results_rules_table);
        QTableWidget* rules = editor->results_rules_table;
        QVERIFY(type_into_table_cell(rules, 1, 9, QStringLiteral("Typed")));
        if (text_saved_first)
        {
            click(editor->save_button);
            QTRY_COMPARE_WITH_TIMEOUT(held(s.server, table, exam, QStringLiteral("pass_rules.rule-0002.text")),
                                      QStringLiteral("Typed"), slow);
            QTRY_VERIFY_WITH_TIMEOUT(page->sent_unconfirmed.isEmpty() && editor->save_button->isEnabled(), slow);
        }
        QHeaderView* header = rules->verticalHeader();
        if (moved)
            header->moveSection(header->visualIndex(1), 0);
        QVERIFY(click_tick(rules, 1));
        QCOMPARE(ticked_rows(rules), QStringList{QStringLiteral("rule-0001")});
        click(editor->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(s.server, table, exam, QStringLiteral("pass_rules.rule_list")),
                                  QStringLiteral("rule-0001"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(page->sent_unconfirmed.isEmpty(), slow);
        const QString rows = held(s.server, table, exam, QStringLiteral("pass_rules"));
        QVERIFY2(!rows.contains(QLatin1String("rule-0002")), qPrintable(rows));
    }

    // A group of settings chosen to be borrowed is locked before the save:
    // an edit of it would not be sent, so the person cannot make one.
    void group_chosen_to_borrow_is_locked_data()
    {
        QTest::addColumn<QString>("borrow_key");
        QTest::addColumn<QString>("control");   // a control of the group
        QTest::newRow("advanced settings, proxy") << "advanced_borrow" << "proxy";
        QTest::newRow("pass categories") << "pass_categories_borrow" << "pass_category";
    }

    void group_chosen_to_borrow_is_locked()
    {
        QFETCH(QString, borrow_key);
        QFETCH(QString, control);
        admin_dock_session s;
        QVERIFY(start_one(s, QStringLiteral("page_content")));
        bw_page_content* page = s.dock->page_content;
        view(page, QStringLiteral("c-exam-g"));
        QWidget* locked = control == QLatin1String("proxy") ? static_cast<QWidget*>(page->individual_proxy.check_box.data())
                                                             : page->individual_pass_category.pass_category_table.data();
        QVERIFY(locked);
        bring_into_view(page, locked);
        QVERIFY(locked->isVisible() && locked->isEnabled());
        QComboBox* combo = borrow_key == QLatin1String("advanced_borrow") ? page->individual_advanced_borrow.combo_box.data()
                                                                          : page->individual_pass_categories_borrow.combo_box.data();
        QVERIFY(combo);
        bring_into_view(page, combo);
        QVERIFY(chosen(combo, combo->findData(QStringLiteral("c-lender-1"))));
        QCOMPARE(page->unsent_value(QStringLiteral("c-exam-g"), borrow_key), QStringLiteral("c-lender-1"));
        QVERIFY(!locked->isEnabled());
    }

    // A lender chosen in a borrow menu, then the lend box ticked: an item that
    // lends borrows nothing, so the menu shows the item's own settings, as
    // queued, and the save stores no lender.
    void lend_box_sets_the_borrow_menus_back_data()
    {
        QTest::addColumn<QString>("borrow_key");
        for (const char* key : {"advanced_borrow", "availability_borrow", "access_borrow", "pass_categories_borrow",
                                "pass_rules_borrow", "options_and_buttons_borrow"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }

    void lend_box_sets_the_borrow_menus_back()
    {
        QFETCH(QString, borrow_key);
        admin_dock_session s;
        QVERIFY(start_one(s, QStringLiteral("page_content")));
        bw_page_content* page = s.dock->page_content;
        const QString exam = QStringLiteral("c-exam-g");
        view(page, exam);
        const bw_form_control* menu = view_control_of(page, borrow_key);
        QVERIFY(menu && menu->combo_box);
        QComboBox* combo = menu->combo_box;
        bring_into_view(page, combo);
        QVERIFY(chosen(combo, combo->findData(QStringLiteral("c-lender-1"))));
        QCOMPARE(page->unsent_value(exam, borrow_key), QStringLiteral("c-lender-1"));
        QCheckBox* lend = page->individual_lend_settings.check_box;
        QVERIFY(lend);
        bring_into_view(page, lend);
        lend->setFocus(Qt::TabFocusReason);
        QTest::keyClick(lend, Qt::Key_Space);
        QVERIFY(lend->isChecked());
        QVERIFY2(page->unsent_value(exam, borrow_key).size() <= 3, qPrintable(page->unsent_value(exam, borrow_key)));
        QCOMPARE(combo->currentData().toString(), QStringLiteral("0"));
        click(page->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(s.server, QStringLiteral("content_records"), exam, QStringLiteral("lend_settings")),
                                  QStringLiteral("1"), slow);
        QVERIFY(held(s.server, QStringLiteral("content_records"), exam, borrow_key).size() <= 3);
    }

    // A row ticked while the save of an earlier tick is on its way, then
    // another row unticked: the next save stores both of the later changes.
    void ticks_around_a_save_in_flight()
    {
        admin_dock_session s;
        QVERIFY(start_one(s, QStringLiteral("page_user_groups")));
        auto* page = s.dock->page_user_groups.data();
        const QString group = QStringLiteral("ug-2");
        const QString table = QStringLiteral("usergroups");
        QCOMPARE(held(s.server, table, group, QStringLiteral("account_id")), QStringLiteral("<a>ac-2</a>"));
        bool hold = true;
        QList<bw_test_request> waiting;
        s.server.set_handler(QStringLiteral("editor_user_groups_change"), [&](const bw_test_request& request) {
            if (!hold)
                return bw_test_server_groups::of(s.server).answer(request);
            waiting.append(request);
            return bw_test_reply::none();
        });
        view(page, group);
        QTableWidget* list = page->individual_accounts_box.list_table;
        QVERIFY(list);
        bring_into_view(page, list);
        auto tick = [&](const QString& code) {
            for (int row = 0; row < list->rowCount(); ++row)
                if (list->item(row, 0) && list->item(row, 0)->text() == code)
                {
                    QTableWidgetItem* cell = list->item(row, 1);
                    list->scrollToItem(cell);
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(cell).center());
                    QTest::keyClick(list->viewport(), Qt::Key_Space);
                    return true;
                }
            return false;
        };
        QVERIFY(tick(QStringLiteral("ac-3")));
        click(page->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 1, slow);
        // While that save is on its way: ac-1 ticked.
        QVERIFY(tick(QStringLiteral("ac-1")));
        QVERIFY(ticks_of(list).value(QStringLiteral("ac-1")));
        hold = false;
        s.server.push(bw_test_server_groups::of(s.server).answer(waiting.first()), waiting.first().session_id);
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(page, QStringLiteral("account_id")).remove(QLatin1Char('\n')),
                                  QStringLiteral("<a>ac-2</a><a>ac-3</a>"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(page->sent_unconfirmed.isEmpty(), slow);
        QVERIFY2(ticks_of(list).value(QStringLiteral("ac-1")), "ac-1 left unticked");
        QVERIFY(tick(QStringLiteral("ac-2")));
        click(page->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!held(s.server, table, group, QStringLiteral("account_id")).contains(QLatin1String("ac-2")), slow);
        const QString stored = held(s.server, table, group, QStringLiteral("account_id"));
        QVERIFY2(stored.contains(QLatin1String("ac-1")) && stored.contains(QLatin1String("ac-3")), qPrintable(stored));
    }

    // A record a colleague created, shown here, then deleted on the server:
    // the person is told at once, as for a record that was there from the start.
    void created_then_deleted_record_is_told_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("model");   // the record the new one is made from
        QTest::addColumn<bool>("left_with_no");  // an edit of the model dropped with No on the way
        for (bool no : {false, true})
        {
            const char* how = no ? ", reached with No to the save question" : "";
            QTest::addRow("accounts%s", how) << "page_accounts" << "accounts" << "ac-2" << no;
            QTest::addRow("user groups%s", how) << "page_user_groups" << "usergroups" << "ug-2" << no;
            QTest::addRow("users%s", how) << "page_users" << "users" << bw_test_people::user_bwid(7) << no;
            QTest::addRow("content%s", how) << "page_content" << "content_records" << bw_test_people::content_bwid(3) << no;
        }
    }

    void created_then_deleted_record_is_told()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, model);
        QFETCH(bool, left_with_no);
        admin_dock_session s;
        QVERIFY(start_one(s, page_name));
        bw_admin_page* page = page_of(s.dock.get(), page_name);
        QStringList notices;
        connect(page, &bw_admin_page::notice_display, this, [&](const QString& text) {
            if (!text.isEmpty())
                notices.append(text);
        });
        bw_tag_record made(s.server.database().record(table, model));
        made.set_tag(QStringLiteral("bwid"), QStringLiteral("x-new-1"));
        made.set_tag(table == QLatin1String("users") ? QStringLiteral("last_name") : QStringLiteral("name"),
                     QStringLiteral("Newcomer"));
        if (table == QLatin1String("users"))
            made.set_tag(QStringLiteral("username"), QStringLiteral("newcomer1"));
        bw_test_server_relay::create_record(s.server, table, made.data);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                find_all(page);
                return page->found_row_of(QStringLiteral("x-new-1")) >= 0;
            }(),
            slow);
        if (left_with_no)
        {
            view(page, model);
            const bw_form_control* name = view_control_of(page, table == QLatin1String("users") ? QStringLiteral("last_name")
                                                                                               : QStringLiteral("name"));
            QVERIFY(name && name->line_edit);
            retype(name->line_edit, QStringLiteral("Not kept"));
            s.answers.answers = {false};
        }
        view(page, QStringLiteral("x-new-1"));
        QCOMPARE(s.answers.questions.size(), left_with_no ? 1 : 0);
        bw_test_server_relay::delete_record(s.server, table, QStringLiteral("x-new-1"));
        QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), slow);
    }

    void simulation_data()
    {
        QTest::addColumn<quint32>("seed");
        QList<quint32> seeds;
        for (const QByteArray& seed : qgetenv("BW_MANY_EDITORS_SEEDS").split(','))
            if (!seed.trimmed().isEmpty())
                seeds.append(seed.trimmed().toUInt());
        if (seeds.isEmpty())
            seeds = fixed_seeds();
        for (quint32 seed : seeds)
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }

    void simulation();
};

void tst_many_editors_loopback::simulation()
{
    QFETCH(quint32, seed);
    QElapsedTimer clock;
    clock.start();
    QRandomGenerator random(seed);
    // Two or three people, who go through the four pages in the seed's order.
    const int editors = seed <= 2 ? int(seed) + 1 : 2 + int(random.bounded(3) == 0);
    QVector<int> order = {0, 1, 2, 3};
    for (int at = order.size() - 1; at > 0; --at)
        std::swap(order[at], order[int(random.bounded(at + 1))]);
    static const char* const page_names[] = {"page_users", "page_user_groups", "page_accounts", "page_content"};
    static const char* const tables[] = {"users", "usergroups", "accounts", "content_records"};
    static const char* const page_titles[] = {"users page", "user groups page", "accounts page", "content page"};
    static const char* const commands[] = {"editor_users_change", "editor_user_groups_change", "editor_accounts_change",
                                           "editor_content_change"};
    if (editors == 3)
        ++played[QStringLiteral("three editors")];

    scripted_answers answers;
    QTemporaryDir folder;
    QTemporaryDir pictures;
    bw_test_dock_session s;
    fill_server(s);
    const bool timed = qEnvironmentVariableIsSet("BW_MANY_EDITORS_TIMES");
    QVERIFY(s.start(specification, folder.path()));
    if (timed)
        qInfo("%lld ms: A on", clock.elapsed());
    QVERIFY(s.start_second_editor(specification, folder.path()));
    if (timed)
        qInfo("%lld ms: B on", clock.elapsed());
    if (editors == 3)
        QVERIFY(s.start_third_editor(specification, folder.path()));
    QVERIFY(s.wait_for_status());
    if (timed)
        qInfo("%lld ms: status", clock.elapsed());
    QVector<bw_dock*> docks = {s.dock.get(), s.second_dock.get()};
    QVector<test_connect*> connections = {s.connection.get(), s.second_connection.get()};
    if (editors == 3)
    {
        docks.append(s.third_dock.get());
        connections.append(s.third_connection.get());
    }
    for (test_connect* connection : connections)
        QVERIFY(bw_sync_fixture::wait_for([&] { return !connection->status_information_text.isEmpty(); }));
    QCOMPARE(s.server.sessions().size(), editors);
    QStringList sessions;
    for (int who = 0; who < editors; ++who)
    {
        docks[who]->resize(1200, 900);
        docks[who]->move(20 + 30 * who, 20 + 30 * who);
        docks[who]->show();
        QVERIFY(QTest::qWaitForWindowExposed(docks[who]));
        sessions.append(s.server.sessions().at(who).session_id);
    }
    QStringList steps;
    if (qEnvironmentVariableIsSet("BW_MANY_EDITORS_TIMES"))
        qInfo("started in %lld ms", clock.elapsed());
    const auto name_of = [](int who) { return who < 0 ? QStringLiteral("?") : QString(QLatin1Char(char('A' + who))); };
    int created = 0;
    for (const int page_kind : qAsConst(order))
    {
    const QString page_name = QLatin1String(page_names[page_kind]);
    const QString table = QLatin1String(tables[page_kind]);
    const bool content = page_kind == 3;
    const bool accounts = page_kind == 2;
    const QString change_command = QLatin1String(commands[page_kind]);
    ++played[QLatin1String(page_titles[page_kind])];
    // The records the people edit; the first is never deleted.
    QStringList records = page_kind == 0   ? QStringList{bw_test_people::user_bwid(3), bw_test_people::user_bwid(7)}
                          : page_kind == 1 ? QStringList{QStringLiteral("ug-1"), QStringLiteral("ug-2")}
                          : page_kind == 2 ? QStringList{QStringLiteral("ac-2"), QStringLiteral("ac-3")}
                                           : QStringList{QStringLiteral("c-exam-g"), bw_test_people::content_bwid(3)};

    QVector<bw_admin_page*> pages;
    for (int who = 0; who < editors; ++who)
    {
        docks[who]->combo_change(page_name);
        pages.append(page_of(docks[who], page_name));
    }
    steps << QStringLiteral("-- the %1").arg(QLatin1String(page_titles[page_kind]));
    // Notices and watches of this page end with its round.
    QObject round;
    QVector<QStringList> notices(editors);
    auto fail = [&](const QString& what) {
        // The saves the server was sent, by whom, and the notices, for the replay's reader.
        QStringList sent;
        for (int who = 0; who < editors; ++who)
            for (const QString& notice : qAsConst(notices[who]))
                sent << QStringLiteral("notice to %1: %2").arg(name_of(who), QString(notice).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        for (const bw_test_request& request : s.server.requests())
            if (request.command == change_command)
                sent << QStringLiteral("%1: %2").arg(name_of(sessions.indexOf(request.session_id)),
                                                    QString(request.message).remove(QLatin1Char('\n')).left(600));
        return QStringLiteral("seed %1 (replay: BW_MANY_EDITORS_SEEDS=%1): %2\nsteps:\n  %3\nsaves sent:\n  %4")
            .arg(seed)
            .arg(what, steps.join(QStringLiteral("\n  ")), sent.join(QStringLiteral("\n  ")))
            .toLocal8Bit();
    };

    // The server holds a session's saves while asked to, in order, and lets them through on release.
    QVector<bool> hold(editors, false);
    QVector<QList<bw_test_request>> held_requests(editors);
    auto apply = [&](const bw_test_request& request) {
        for (const auto& waiting : qAsConst(held_requests))
            if (!waiting.isEmpty())
            {
                ++played[QStringLiteral("a save landing while another is held")];
                break;
            }
        return answer_change(s.server, page_kind, request);
    };
    s.server.set_handler(change_command, [&](const bw_test_request& request) {
        const int who = sessions.indexOf(request.session_id);
        if (who < 0 || (!hold[who] && held_requests[who].isEmpty()))
            return apply(request);
        held_requests[who].append(request);
        return bw_test_reply::none();
    });
    auto release = [&](int who) {
        hold[who] = false;
        while (!held_requests[who].isEmpty())
        {
            const bw_test_request request = held_requests[who].takeFirst();
            s.server.push(apply(request), request.session_id);
        }
    };
    auto any_held = [&] {
        for (const auto& waiting : qAsConst(held_requests))
            if (!waiting.isEmpty())
                return true;
        return false;
    };
    auto quiet = [&]() {
        int calm = 0;
        return QTest::qWaitFor(
            [&] {
                bool still = s.server.idle();
                for (bw_admin_page* page : qAsConst(pages))
                    still = still && page->sent_unconfirmed.isEmpty();
                calm = still ? calm + 1 : 0;
                return calm >= 4;
            },
            slow);
    };

    // The controls of each editor's view tab, keyed; the first record tells the keys.
    QVector<QList<keyed_control>> controls(editors);
    QStringList unkeyed;
    for (int who = 0; who < editors; ++who)
        controls[who] = keyed_controls(pages[who], s.server.database().record(table, records.first()),
                                       who == 0 ? &unkeyed : nullptr);
    QVERIFY2(!controls[0].isEmpty(), qPrintable(page_name));
    controls_offered[page_name] = controls[0].size() + (content ? 5 : 0) + (accounts ? 1 : 0);
    QSet<QString> reached;

    // What each person changed, per record and key: a value as its control
    // shows it, or for a list "key|row" wanted ticked ("1") or not ("0").
    // A notice that names the key's control tells the person of it.
    QVector<QHash<QString, QHash<QString, QString>>> intent(editors);
    QSet<QString> deleted;
    auto caption_of = [&](bw_admin_page* page, const QString& key) {
        // Rows of the rules, categories and pass levels are told by the rows' own names.
        if (key.startsWith(QLatin1String("pass_rules")) || key.startsWith(QLatin1String("bwcats"))
            || key.startsWith(QLatin1String("pass_category|")))
            return QString();
        return page->field_caption(key.section(QLatin1Char('|'), 0, 0));
    };
    for (int who = 0; who < editors; ++who)
    {
        connect(pages[who], &bw_admin_page::notice_display, &round, [&, who](const QString& text) {
            if (text.isEmpty())
                return;
            notices[who].append(text);
            for (auto record = intent[who].begin(); record != intent[who].end(); ++record)
            {
                for (const QString& name : record.value().keys())
                {
                    const QString caption = caption_of(pages[who], name);
                    // Rows of the rules and categories tables are told by the row's own names.
                    const bool table_row = caption.isEmpty();
                    if ((!caption.isEmpty() && text.contains(caption)) || (table_row && !text.isEmpty()))
                        record.value().remove(name);
                }
            }
        });
    }

    if (qEnvironmentVariableIsSet("BW_MANY_EDITORS_TIMES"))
        qInfo("%lld ms: logged on", clock.elapsed());
    // Each person views the first record.
    for (int who = 0; who < editors; ++who)
    {
        QVERIFY(QTest::qWaitFor([&] {
            docks[who]->activateWindow();
            return docks[who]->isActiveWindow();
        }));
        view(pages[who], records.first());
        if (QTest::currentTestFailed())
            return;
    }

    // The control of a key on one person's page.
    auto control_for = [&](int who, const QString& key) -> keyed_control {
        for (const keyed_control& item : qAsConst(controls[who]))
            if (item.key == key)
                return item;
        return keyed_control();
    };
    auto record_of = [&](int who) { return shown_bwid(pages[who]); };
    // The value a control shows in its record's form.
    auto shown_of = [&](const keyed_control& item) { return bw_test_form_controls::shown_value(item.widget); };
    // Notes a person's change of a key after the step, or withdraws it when
    // the screen is back at the stored value with nothing unsent.
    auto note_intent = [&](int who, const QString& bwid, const QString& name, const QString& value, bool back_to_stored) {
        if (back_to_stored && !pages[who]->sent_unconfirmed.value(bwid).contains(name.section(QLatin1Char('|'), 0, 0)))
            intent[who][bwid].remove(name);
        else
            intent[who][bwid].insert(name, value);
    };

    // The view tab made current, as a click on its tab.
    auto to_view_tab = [&](int who) {
        bw_admin_page* page = pages[who];
        const int tab = page->tab_widget->indexOf(page->view_tab);
        if (page->tab_widget->currentIndex() != tab)
            click_tab(page->tab_widget, tab);
    };
    // The content editor's settings tab on the shown exam.
    auto to_rules = [&](int who) -> bw_edit* {
        auto* page = qobject_cast<bw_page_content*>(pages[who]);
        // Items without screens have no screens tab to open.
        if (!page || !page->tab_widget->tabBar()->isTabEnabled(3))
            return nullptr;
        if (page->tab_widget->currentIndex() != 3)
            click_tab(page->tab_widget, 3);
        bw_edit* editor = page->editor;
        if (!editor || !editor->tree || !QTest::qWaitFor([&] { return editor->tree->topLevelItemCount() > 0; }, slow))
            return nullptr;
        if (!editor->results_rules_table || !editor->results_rules_table->isVisible() || editor->tabs->currentIndex() != 0)
        {
            QTreeWidget* tree = editor->tree;
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                              tree->visualItemRect(tree->topLevelItem(0)).center());
            click_tab(editor->tabs, 0);
        }
        return editor->results_rules_table && editor->results_rules_table->isVisible() ? editor : nullptr;
    };

    // One person's edit of one view-tab control. False when the control could not be reached.
    auto edit_control = [&](int who, const keyed_control& item, int step) -> bool {
        bw_admin_page* page = pages[who];
        const QString bwid = record_of(who);
        QWidget* widget = item.widget;
        if (!widget || bwid.isEmpty())
            return false;
        to_view_tab(who);
        bring_into_view(page, widget);
        if (!widget->isVisible() || !widget->isEnabled())
            return false;
        const QString stored = stored_value(page, item.key);
        const QString mark = QStringLiteral("S%1-%2%3").arg(seed % 1000).arg(step).arg(name_of(who));
        QString described;
        switch (item.kind)
        {
        case e_form_control_type::line_edit:
        case e_form_control_type::text_edit:
        {
            auto* line = qobject_cast<QLineEdit*>(widget);
            if (line && (line->isReadOnly() || line->echoMode() != QLineEdit::Normal))
                return false;
            QString text = mark;
            // A line of numbers or a mail address takes one.
            if (line && line->validator())
                text = QString::number(100 + step * 7 + who);
            // Mail addresses and usernames are typed in lower case, as the page keeps them.
            if (item.key.contains(QLatin1String("mail")))
                text = mark.toLower() + QStringLiteral("@example.org");
            if (item.key == QLatin1String("username"))
                text = mark.toLower();
            if (line)
                text = text.left(line->maxLength());
            retype(widget, text);
            described = QStringLiteral("types \"%1\" into").arg(text);
            break;
        }
        case e_form_control_type::combo_box:
        {
            auto* combo = qobject_cast<QComboBox*>(widget);
            if (combo->count() < 2)
                return false;
            int index = int(random.bounded(combo->count() - 1));
            if (index >= combo->currentIndex())
                ++index;
            if (!chosen(combo, index))
                return false;
            described = QStringLiteral("chooses \"%1\" in").arg(combo->itemText(index));
            if (item.key.endsWith(QLatin1String("_borrow")))
            {
                ++played[QStringLiteral("borrowing chosen")];
                // Borrowing a group is the person's own choice over their edits of it.
                for (const QString& key : borrowed_keys().value(item.key))
                    for (const QString& name : intent[who][bwid].keys())
                        if (name.section(QLatin1Char('|'), 0, 0) == key)
                            intent[who][bwid].remove(name);
            }
            break;
        }
        case e_form_control_type::spin_box:
        {
            auto* spin = qobject_cast<QSpinBox*>(widget);
            const int lowest = spin->property("bw_holds_no_number").toBool() ? spin->property("bw_lowest_real_number").toInt()
                                                                             : spin->minimum();
            const int number = lowest + int(random.bounded(quint32(qMax(1, qMin(spin->maximum() - lowest, 500)))));
            click(spin);
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spin, QString::number(number));
            QTest::keyClick(spin, Qt::Key_Tab);
            described = QStringLiteral("types %1 into").arg(number);
            break;
        }
        case e_form_control_type::date_edit:
        {
            auto* date = qobject_cast<QDateEdit*>(widget);
            click(date);
            QTest::keyClick(date, random.bounded(2) ? Qt::Key_Up : Qt::Key_Down);
            QTest::keyClick(date, Qt::Key_Tab);
            described = QStringLiteral("steps the date to %1 in").arg(date->date().toString(QStringLiteral("yyyyMMdd")));
            break;
        }
        case e_form_control_type::check_box:
        case e_form_control_type::radio_button:
        case e_form_control_type::group_box:
        {
            const QString before = shown_of(item);
            widget->setFocus(Qt::TabFocusReason);
            QTest::keyClick(widget, Qt::Key_Space);
            if (shown_of(item) == before)
                return false;
            described = QStringLiteral("sets %1").arg(shown_of(item) == QLatin1String("1") ? "on" : "off");
            break;
        }
        case e_form_control_type::list_table:
        {
            auto* list = qobject_cast<QTableWidget*>(widget);
            const QHash<QString, bool> before = ticks_of(list);
            if (before.isEmpty())
                return false;
            QStringList codes = before.keys();
            std::sort(codes.begin(), codes.end());
            const QString row = codes.at(int(random.bounded(codes.size())));
            int at = -1;
            for (int r = 0; r < list->rowCount() && at < 0; ++r)
                if (list->item(r, 0) && list->item(r, 0)->text() == row)
                    at = r;
            QTableWidgetItem* cell = list->item(at, 1);
            if (!(cell->flags() & Qt::ItemIsEnabled) || !(cell->flags() & Qt::ItemIsUserCheckable))
                return false;
            list->scrollToItem(cell);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(cell).center());
            QTest::keyClick(list->viewport(), Qt::Key_Space);
            const QHash<QString, bool> after = ticks_of(list);
            if (after == before)
                return false;
            const QStringList stored_rows = rows_of(item.key, stored);
            const QHash<QString, QString> sent = pages[who]->sent_unconfirmed.value(bwid);
            for (auto r = after.constBegin(); r != after.constEnd(); ++r)
            {
                if (before.value(r.key()) == r.value())
                    continue;
                const QString name = item.key + QLatin1Char('|') + r.key();
                const bool back = r.value() == stored_rows.contains(r.key())
                                  && !queue_changes_row(pages[who], bwid, item.key, r.key());
                // A row ticked off and on again while a save is out is no change
                // of the person's when the save sent it as the stored value has it.
                if (back && sent.contains(item.key) && rows_of(item.key, sent.value(item.key)).contains(r.key()) == r.value())
                    intent[who][bwid].remove(name);
                else
                    note_intent(who, bwid, name, r.value() ? "1" : "0", back);
            }
            steps << QStringLiteral("%1 %2 %3 in %4").arg(name_of(who), before.value(row) ? "unticks" : "ticks", row, item.key);
            ++played[QStringLiteral("edit of a list of ticks")];
            return true;
        }
        case e_form_control_type::pass_category_table:
        {
            auto* levels = qobject_cast<QTableWidget*>(widget);
            if (levels->rowCount() == 0)
                return false;
            const int row = int(random.bounded(levels->rowCount()));
            if (!levels->item(row, 2) || !(levels->item(row, 2)->flags() & Qt::ItemIsEditable))
                return false;
            if (!type_into_table_cell(levels, row, 2, mark))
                return false;
            note_intent(who, bwid, QStringLiteral("pass_category|%1").arg(row + 1), mark, false);
            steps << QStringLiteral("%1 types \"%2\" as level %3's result").arg(name_of(who), mark).arg(row + 1);
            ++played[QStringLiteral("edit of the pass categories")];
            return true;
        }
        default:
            return false;
        }
        const QString now = shown_of(item);
        // An item that lends borrows nothing: ticking the lend box sets the person's own borrow choices back.
        if (item.key == QLatin1String("lend_settings") && now == QLatin1String("1"))
            for (const QString& name : intent[who][bwid].keys())
                if (name.endsWith(QLatin1String("_borrow")))
                    intent[who][bwid].remove(name);
        note_intent(who, bwid, item.key, now, shows(item, stored, now) && !is_queued(pages[who], bwid, item.key));
        steps << QStringLiteral("%1 %2 %3").arg(name_of(who), described, item.key);
        ++played[QStringLiteral("edit of a ") + QLatin1String(kind_name(item.kind))];
        return true;
    };

    // One person's step in the content editor's rules and categories.
    auto edit_rules = [&](int who, int step, int what) -> bool {
        bw_edit* editor = to_rules(who);
        if (!editor)
            return false;
        const QString bwid = record_of(who);
        QTableWidget* rules = editor->results_rules_table;
        const QString list_key = QStringLiteral("pass_rules.rule_list");
        const QString mark = QStringLiteral("R%1-%2%3").arg(seed % 1000).arg(step).arg(name_of(who));
        if (what <= 1)
        {
            // A rule ticked or unticked.
            const int row = int(random.bounded(qMin(rules->rowCount(), 4)));
            const bool was = rules->item(row, 1) && rules->item(row, 1)->checkState() == Qt::Checked;
            // A greyed tick (rules borrowed from a lender) is left alone, as a person leaves it.
            if (!rules->item(row, 1) || !(rules->item(row, 1)->flags() & Qt::ItemIsEnabled)
                || !(rules->item(row, 1)->flags() & Qt::ItemIsUserCheckable))
                return false;
            if (!click_tick(rules, row))
                return false;
            const QString id = rules->item(row, 0)->text();
            note_intent(who, bwid, list_key + QLatin1Char('|') + id, was ? "0" : "1",
                        rows_of(list_key, stored_value(pages[who], list_key)).contains(id) == !was
                            && !is_queued(pages[who], bwid, list_key));
            // Taking a rule out is the person's own choice over their edits of it.
            if (was)
                for (const QString& name : intent[who][bwid].keys())
                    if (name.startsWith(QStringLiteral("pass_rules.%1.").arg(id)))
                        intent[who][bwid].remove(name);
            steps << QStringLiteral("%1 %2 rule %3").arg(name_of(who), was ? "unticks" : "ticks", id);
            ++played[was ? QStringLiteral("rule removed") : QStringLiteral("rule added")];
            return true;
        }
        if (what == 2)
        {
            // A ticked rule dragged to the top.
            const QStringList shown = ticked_rows(rules);
            if (shown.size() < 2)
                return false;
            const QString id = shown.last();
            int row = -1;
            for (int r = 0; r < rules->rowCount() && row < 0; ++r)
                if (rules->item(r, 0) && rules->item(r, 0)->text() == id)
                    row = r;
            QHeaderView* header = rules->verticalHeader();
            header->moveSection(header->visualIndex(row), 0);
            steps << QStringLiteral("%1 moves rule %2 to the top").arg(name_of(who), id);
            ++played[QStringLiteral("rule reordered")];
            note_intent(who, bwid, QStringLiteral("pass_rules.order"), ticked_rows(rules).join(QLatin1Char(',')), false);
            return true;
        }
        if (what == 3)
        {
            const QStringList shown = ticked_rows(rules);
            if (shown.isEmpty())
                return false;
            const QString id = shown.at(int(random.bounded(shown.size())));
            int row = -1;
            for (int r = 0; r < rules->rowCount() && row < 0; ++r)
                if (rules->item(r, 0) && rules->item(r, 0)->text() == id)
                    row = r;
            if (!type_into_table_cell(rules, row, 9, mark))
                return false;
            note_intent(who, bwid, QStringLiteral("pass_rules.%1.text").arg(id), mark, false);
            steps << QStringLiteral("%1 types \"%2\" as rule %3's text").arg(name_of(who), mark, id);
            ++played[QStringLiteral("rule text typed")];
            return true;
        }
        QTableWidget* categories = editor->categories_table;
        if (!categories || categories->rowCount() == 0 || !categories->isVisible())
            return false;
        const QStringList shown = ticked_rows(categories);
        if (shown.isEmpty())
            return false;
        const QString id = shown.first();
        if (!type_into_table_cell(categories, 0, 5, mark))
            return false;
        note_intent(who, bwid, QStringLiteral("bwcats.%1.text").arg(id), mark, false);
        steps << QStringLiteral("%1 types \"%2\" as category %3's text").arg(name_of(who), mark, id);
        ++played[QStringLiteral("category text typed")];
        return true;
    };

    // The account's logo loaded from a picture file, or taken off.
    auto edit_logo = [&](int who, int step) -> bool {
        auto* page = qobject_cast<bw_page_accounts*>(pages[who]);
        if (!page || !page->logo_button)
            return false;
        to_view_tab(who);
        bring_into_view(page, page->logo_button);
        if (!page->logo_button->isVisible() || !page->logo_button->isEnabled())
            return false;
        // What the click does, as the button says: the stored logo's picture
        // may still be on its way to the label.
        const QString remove = page->page_spec.get_tag(QStringLiteral("individual_logo_button.label_unload"));
        const bool had = page->logo_button->text() == remove;
        answers.open_name = logo_file(pictures.path(), step);
        click(page->logo_button);
        answers.open_name.clear();
        // The logo is made and shown once its picture has come.
        bw_sync_fixture::wait_for([&] {
            return (!page->chosen_logo_pictures || !page->chosen_logo_pictures->on_its_way())
                   && (!page->logo_pictures || !page->logo_pictures->on_its_way());
        });
        const bool has = page->logo_label && !page->logo_label->pixmap(Qt::ReturnByValue).isNull();
        // The label shows a logo exactly when the field holds one.
        if (has != (page->logo_button->text() == remove))
        {
            steps << QStringLiteral("%1 clicks the logo's button").arg(name_of(who));
            QTest::qFail(fail(QStringLiteral("%1's logo %2 on screen while the button says \"%3\"")
                                  .arg(name_of(who), has ? "shows" : "is missing", page->logo_button->text()))
                             .constData(),
                         __FILE__, __LINE__);
            return false;
        }
        if (has == had)
            return false;
        // A logo loaded and taken off again over a record without one is no change.
        note_intent(who, record_of(who), QStringLiteral("logo_data"), has ? "1" : "0",
                    !has && stored_value(page, QStringLiteral("logo_data")).trimmed().isEmpty());
        steps << QStringLiteral("%1 %2 the logo").arg(name_of(who), has ? "loads" : "takes off");
        ++played[QStringLiteral("logo changed")];
        return true;
    };

    // The checks of a quiet point: each screen shows the server's record or
    // an unsent edit of its own; every change of a person is on the server,
    // on the person's screen unsent, or was told; no row element outside its list.
    auto check = [&](const QString& when) -> bool {
        ++played[QStringLiteral("quiet point checked")];
        for (int who = 0; who < editors; ++who)
        {
            bw_admin_page* page = pages[who];
            const QString bwid = record_of(who);
            if (bwid.isEmpty() || deleted.contains(bwid))
                continue;
            const bw_tag_record held_record(s.server.database().record(table, bwid));
            for (const keyed_control& item : qAsConst(controls[who]))
            {
                if (!item.widget)
                    continue;
                const QString unsent = page->unsent_value(bwid, item.key);
                const bool has_unsent = is_queued(page, bwid, item.key);
                QString server_value = QString(held_record.get_tag(item.key)).remove(QLatin1Char('\n'));
                // A borrowed group shows the lender's values. While the person's
                // choice of a lender, or of none, is unsent, the group stays as
                // it was drawn before the choice: the item's own values or the
                // stored lender's.
                const QString group = borrow_group_of(item.key);
                const QString lender = group.isEmpty() ? QString() : held_record.get_tag(group);
                const bool choice_unsent = !group.isEmpty() && is_queued(page, bwid, group);
                QString other_value = server_value;
                if (lender.size() > 3)
                {
                    const QString lenders = QString(bw_tag_record(s.server.database().record(table, lender)).get_tag(item.key))
                                                .remove(QLatin1Char('\n'));
                    other_value = lenders;
                    if (!choice_unsent)
                        server_value = lenders;
                }
                if (item.kind == e_form_control_type::list_table)
                {
                    const QHash<QString, bool> shown = ticks_of(qobject_cast<QTableWidget*>(item.widget.data()));
                    const QStringList on_server = rows_of(item.key, server_value);
                    const QStringList other = rows_of(item.key, other_value);
                    const QStringList queued = rows_of(item.key, unsent);
                    for (auto row = shown.constBegin(); row != shown.constEnd(); ++row)
                    {
                        if (row.value() == on_server.contains(row.key()) || row.value() == other.contains(row.key()))
                            continue;
                        if (has_unsent && row.value() == queued.contains(row.key()))
                            continue;
                        QTest::qFail(fail(QStringLiteral("%1: %2's %3 shows %4 %5, the server holds \"%6\", unsent \"%7\"")
                                              .arg(when, name_of(who), item.key, row.key(),
                                                   row.value() ? "ticked" : "not ticked", server_value, unsent)).constData(),
                                     __FILE__, __LINE__);
                        return false;
                    }
                    continue;
                }
                if (item.kind == e_form_control_type::pass_category_table)
                {
                    auto* levels = qobject_cast<bw_table_widget*>(item.widget.data());
                    const QString shown = pass_texts_shown(levels);
                    const QString on_server = pass_texts_held(held_record.get_tag(QStringLiteral("pass_category")),
                                                              levels->rowCount());
                    const bool borrowed = held_record.get_tag(QStringLiteral("pass_categories_borrow")).size() > 3;
                    if (shown != on_server && page->change_queue.isEmpty() && !borrowed)
                    {
                        QTest::qFail(fail(QStringLiteral("%1: %2's pass categories show \"%3\", the server holds \"%4\"")
                                              .arg(when, name_of(who), shown, on_server)).constData(),
                                     __FILE__, __LINE__);
                        return false;
                    }
                    continue;
                }
                const QString shown = shown_of(item);
                if (shows(item, server_value, shown) || shows(item, other_value, shown)
                    || (has_unsent && shows(item, unsent, shown)))
                    continue;
                // A control the page greys and empties for its state shows nothing.
                if (!item.widget->isEnabled() && shown.isEmpty())
                    continue;
                // A field the record's state takes out of use (the dates of a
                // validity kind not chosen) is hidden with the default opening
                // the item shows for an empty value.
                if (!item.widget->isEnabled() && !item.widget->isVisibleTo(page) && server_value.isEmpty()
                    && !has_unsent)
                    continue;
                QTest::qFail(fail(QStringLiteral("%1: %2's %3 shows \"%4\", the server holds \"%5\", unsent \"%6\"")
                                      .arg(when, name_of(who), item.key, shown, server_value, unsent)).constData(),
                             __FILE__, __LINE__);
                return false;
            }
            if (content)
            {
                // The rules and categories: no element of a row outside its list.
                for (const QString& block : {QStringLiteral("pass_rules"), QStringLiteral("bwcats")})
                {
                    const bw_tag_record rows(held_record.get_tag(block));
                    const QStringList listed = rows_of(block == QLatin1String("pass_rules") ? "rule_list" : "cat_list",
                                                       rows.get_tag(block == QLatin1String("pass_rules") ? "rule_list"
                                                                                                          : "cat_list"));
                    const QRegularExpression element(QStringLiteral("<((rule|cat)-[0-9a-z-]+)>"));
                    for (auto match = element.globalMatch(rows.data); match.hasNext();)
                    {
                        const QString id = match.next().captured(1);
                        if (!listed.contains(id))
                        {
                            QTest::qFail(fail(QStringLiteral("%1: the server holds %2 %3 outside its list %4")
                                                  .arg(when, block, id, listed.join(QLatin1Char(',')))).constData(),
                                         __FILE__, __LINE__);
                            return false;
                        }
                    }
                }
                const QString accounts_held = QString(held_record.get_tag(QStringLiteral("account_id"))).remove(QLatin1Char('\n'));
                if (accounts_held.contains(QLatin1String("any_account")) && accounts_held.count(QLatin1String("<a>")) > 1)
                {
                    QTest::qFail(fail(QStringLiteral("%1: the server holds %2").arg(when, accounts_held)).constData(),
                                 __FILE__, __LINE__);
                    return false;
                }
            }
        }
        // The found rows show what the server holds, where no edit of the record waits to be sent.
        static const QVector<QVector<QPair<int, QString>>> found_columns = {
            {{2, QStringLiteral("first_name")}, {3, QStringLiteral("last_name")}, {4, QStringLiteral("username")}},
            {{2, QStringLiteral("name")}, {3, QStringLiteral("description")}},
            {{2, QStringLiteral("name")}, {5, QStringLiteral("id_number")}},
            {}};
        for (int who = 0; who < editors; ++who)
        {
            const bw_admin_page* page = pages[who];
            for (const QString& bwid : qAsConst(records))
            {
                const int row = page->found_table ? page->found_row_of(bwid) : -1;
                bool waiting = false;
                for (const change_queue_entry& entry : page->change_queue)
                    waiting = waiting || entry.bwid == bwid;
                if (row < 0 || waiting || deleted.contains(bwid))
                    continue;
                const bw_tag_record held_record(s.server.database().record(table, bwid));
                for (const auto& column : found_columns.at(page_kind))
                {
                    const QTableWidgetItem* cell = page->found_table->item(row, column.first);
                    const QString server_value = held_record.get_tag(column.second);
                    if (!cell || cell->text() == server_value)
                        continue;
                    QTest::qFail(fail(QStringLiteral("%1: %2's found row of %3 shows %4 \"%5\", the server holds \"%6\"")
                                          .arg(when, name_of(who), bwid, column.second, cell->text(), server_value))
                                     .constData(),
                                 __FILE__, __LINE__);
                    return false;
                }
            }
        }
        // Every change of a person: on the server, still on the person's screen unsent, or told.
        for (int who = 0; who < editors; ++who)
        {
            for (auto record = intent[who].constBegin(); record != intent[who].constEnd(); ++record)
            {
                const QString bwid = record.key();
                if (deleted.contains(bwid))
                    continue;
                const bw_tag_record held_record(s.server.database().record(table, bwid));
                for (auto change = record.value().constBegin(); change != record.value().constEnd(); ++change)
                {
                    const QString key = change.key().section(QLatin1Char('|'), 0, 0);
                    const QString row = change.key().section(QLatin1Char('|'), 1);
                    const QString unsent = bwid == record_of(who) ? pages[who]->unsent_value(bwid, key) : QString();
                    const bool has_unsent = bwid == record_of(who) && is_queued(pages[who], bwid, key);
                    bool holds = false;
                    const QString server_value = QString(held_record.get_tag(key)).remove(QLatin1Char('\n'));
                    if (key == QLatin1String("pass_category"))
                    {
                        const QString level = bw_tag_record(bw_tag_record(held_record.get_tag(key))
                                                                .get_tag(QStringLiteral("level_") + row))
                                                  .get_tag("result_description");
                        holds = level == change.value() || (bwid == record_of(who) && !pages[who]->change_queue.isEmpty());
                    }
                    else if (key == QLatin1String("logo_data"))
                        holds = server_value.isEmpty() == (change.value() == QLatin1String("0"))
                                || is_queued(pages[who], bwid, key);
                    else if (key == QLatin1String("pass_rules.order"))
                        holds = true;
                    else if (!row.isEmpty())
                        holds = rows_of(key, server_value).contains(row) == (change.value() == QLatin1String("1"))
                                || (has_unsent && rows_of(key, unsent).contains(row) == (change.value() == QLatin1String("1")));
                    else
                    {
                        const keyed_control item = control_for(who, key);
                        holds = server_value == change.value() || (item.widget && shows(item, server_value, change.value()))
                                || (has_unsent
                                    && (unsent == change.value() || (item.widget && shows(item, unsent, change.value()))));
                    }
                    if (!holds)
                    {
                        QTest::qFail(fail(QStringLiteral("%1: %2's change of %3 %4 to \"%5\" is neither on the server "
                                                         "(\"%6\") nor on %2's screen, and %2 was not told; notices: %7")
                                              .arg(when, name_of(who), key, row, change.value(), server_value.left(200),
                                                   notices[who].join(QStringLiteral(" | ")))).constData(),
                                     __FILE__, __LINE__);
                        return false;
                    }
                }
            }
        }
        // Notices speak in words: no markup, no codes of rows.
        for (int who = 0; who < editors; ++who)
            for (const QString& notice : qAsConst(notices[who]))
            {
                bool coded = notice.contains(QLatin1Char('<')) || notice.contains(QLatin1String("any_account"))
                             || notice.contains(QLatin1String("rule-0")) || notice.contains(QLatin1String("cat-0"))
                             || notice.contains(QLatin1String("pass_rules")) || notice.contains(QLatin1String("bwcats"));
                // A record key of two words or more is a code, never a label.
                for (const keyed_control& item : qAsConst(controls[who]))
                    coded = coded || (item.key.contains(QLatin1Char('_')) && notice.contains(item.key));
                if (coded)
                {
                    QTest::qFail(fail(QStringLiteral("%1: a notice in codes to %2: %3").arg(when, name_of(who), notice)).constData(),
                                 __FILE__, __LINE__);
                    return false;
                }
            }
        return true;
    };

    const int count = 14 + int(random.bounded(14));
    QSet<QString> round_kinds;
    // After each step, what it sent lands (save those the server holds), so a seed plays the same each time.
    auto settle = [&]() {
        int calm = 0;
        // A save the server holds keeps its page waiting; the step goes on after a while.
        const bool settled = QTest::qWaitFor(
            [&] {
                bool still = s.server.idle();
                for (int who = 0; who < editors; ++who)
                    still = still && (!held_requests[who].isEmpty() || hold[who] || pages[who]->sent_unconfirmed.isEmpty());
                calm = still ? calm + 1 : 0;
                return calm >= 3;
            },
            5000);
        Q_UNUSED(settled);
    };
    // The questions the pages ask, answered as the script says, go into the steps.
    answers.while_asking = [&] {
        steps << QStringLiteral("   asked \"%1\", answered %2")
                     .arg(answers.questions.last().left(80), answers.answers.isEmpty() || answers.answers.first() ? "Yes" : "No");
    };
    for (int step = 0; step < count; ++step)
    {
        settle();
        if (qEnvironmentVariableIsSet("BW_MANY_EDITORS_TIMES"))
            qInfo("%lld ms: %s", clock.elapsed(), qPrintable(steps.value(steps.size() - 1)));
        const int who = int(random.bounded(editors));
        bw_admin_page* page = pages[who];
        QVERIFY2(QTest::qWaitFor([&] {
                     docks[who]->activateWindow();
                     return docks[who]->isActiveWindow();
                 }),
                 fail(QStringLiteral("%1's window does not come to the front").arg(name_of(who))).constData());
        const int action = int(random.bounded(20));
        if (action < 9)
        {
            // An edit: a view-tab control, or on the content page the rules, or
            // on the accounts page the logo; a kind of edit not yet done on
            // this page comes first.
            struct option
            {
                QString kind;
                int control = -1;   // a view-tab control, else a rules step or the logo
                int rules_step = -1;
            };
            QList<option> options;
            for (int at = 0; at < controls[who].size(); ++at)
            {
                const keyed_control& item = controls[who].at(at);
                options.append({item.key.endsWith(QLatin1String("_borrow")) ? QStringLiteral("borrowing chosen")
                                                                              : QLatin1String(kind_name(item.kind)),
                                at, -1});
            }
            if (content)
                for (const char* kind : {"rule ticked", "rule ticked", "rule reordered", "rule text typed", "category text typed"})
                    options.append({QLatin1String(kind), -1, int(options.size() - controls[who].size())});
            if (accounts)
                options.append({QStringLiteral("logo changed"), -1, -1});
            QList<int> fresh;
            QList<int> every;
            for (int at = 0; at < options.size(); ++at)
            {
                every.append(at);
                if (!round_kinds.contains(options.at(at).kind))
                    fresh.append(at);
            }
            bool done = false;
            for (int attempt = 0; attempt < 8 && !done; ++attempt)
            {
                const QList<int>& from = !fresh.isEmpty() && attempt < 5 ? fresh : every;
                const int pick = from.at(int(random.bounded(from.size())));
                const option chosen = options.at(pick);
                if (chosen.control >= 0)
                {
                    const keyed_control item = controls[who].at(chosen.control);
                    done = edit_control(who, item, step);
                    if (done)
                        reached.insert(item.key);
                }
                else if (chosen.rules_step >= 0)
                {
                    done = edit_rules(who, step, chosen.rules_step);
                    if (done)
                        reached.insert(QStringLiteral("results rules and categories"));
                }
                else
                {
                    done = edit_logo(who, step);
                    if (done)
                        reached.insert(QStringLiteral("logo"));
                }
                if (QTest::currentTestFailed())
                    return;
                if (done)
                    round_kinds.insert(chosen.kind);
                else
                    fresh.removeAll(pick);
            }
            if (!done)
                steps << QStringLiteral("%1 finds nothing to edit").arg(name_of(who));
        }
        else if (action < 13)
        {
            const bool held = action == 12;
            QWidget* button = page->tab_widget->currentIndex() == 3 && content ? qobject_cast<bw_page_content*>(page)->editor->save_button.data()
                                                                               : page->individual_save_button.data();
            if (!button || !button->isVisible() || !button->isEnabled())
            {
                steps << QStringLiteral("%1 finds Save waiting for an answer").arg(name_of(who));
                continue;
            }
            hold[who] = hold[who] || held;
            steps << QStringLiteral("%1 saves%2").arg(name_of(who), held ? ", held by the server" : "");
            ++played[held ? QStringLiteral("save held in flight") : QStringLiteral("save")];
            click(button);
            QTest::qWait(50);
        }
        else if (action < 15)
        {
            steps << QStringLiteral("the server lets %1's saves through").arg(name_of(who));
            ++played[QStringLiteral("held saves let through")];
            release(who);
            QTest::qWait(50);
        }
        else if (action < 17)
        {
            // Another record viewed: the save question answered Yes or No.
            QStringList others;
            for (const QString& bwid : qAsConst(records))
                if (bwid != record_of(who) && !deleted.contains(bwid))
                    others << bwid;
            if (others.isEmpty())
            {
                steps << QStringLiteral("%1 stays on the record").arg(name_of(who));
                continue;
            }
            const QString other = others.at(int(random.bounded(others.size())));
            const bool yes = random.bounded(2) == 0;
            const QString left = record_of(who);
            // A save on its way, of this record or another, is drawn again when its record is.
            if (any_held())
                ++played[QStringLiteral("another record viewed while a save is held")];
            QStringList queued;
            for (const change_queue_entry& entry : qAsConst(page->change_queue))
                if (entry.bwid == left)
                    queued = bw_admin_page::queued_keys(entry);
            answers.answers = {yes};
            const int asked = answers.questions.size();
            steps << QStringLiteral("%1 views %2 (%3 to the save question)").arg(name_of(who), other, yes ? "Yes" : "No");
            view(page, other);
            if (QTest::currentTestFailed())
                return;
            answers.answers.clear();
            if (answers.questions.size() > asked)
            {
                ++played[yes ? QStringLiteral("another record viewed with Yes") : QStringLiteral("another record viewed with No")];
                if (!yes)
                {
                    // What the person chose not to send is theirs to drop.
                    for (const QString& name : intent[who][left].keys())
                        if (queued.contains(name.section(QLatin1Char('|'), 0, 0))
                            || (name.startsWith(QLatin1String("pass_")) && !queued.isEmpty())
                            || (name.startsWith(QLatin1String("bwcats")) && !queued.isEmpty()))
                            intent[who][left].remove(name);
                }
            }
            else
                ++played[QStringLiteral("another record viewed")];
        }
        else if (action < 18)
        {
            // A colleague outside creates a record, which the people may then view.
            ++created;
            const QString bwid = QStringLiteral("%1-new-%2").arg(page_kind == 0   ? "p"
                                                                  : page_kind == 1 ? "ug"
                                                                  : page_kind == 2 ? "ac"
                                                                                   : "c")
                                     .arg(created);
            QString record = s.server.database().record(table, records.at(1 % records.size()));
            if (record.isEmpty())
                record = s.server.database().record(table, records.first());
            bw_tag_record made(record);
            made.set_tag(QStringLiteral("bwid"), bwid);
            if (page_kind == 0)
                made.set_tag(QStringLiteral("username"), QStringLiteral("new%1x%2").arg(seed % 1000).arg(created));
            made.set_tag(page_kind == 0 ? QStringLiteral("last_name") : QStringLiteral("name"),
                         QStringLiteral("New %1").arg(created));
            steps << QStringLiteral("the server creates %1").arg(bwid);
            bw_test_server_relay::create_record(s.server, table, made.data);
            records << bwid;
            ++played[QStringLiteral("record created on the server")];
            QTest::qWait(50);
        }
        else if (action < 19)
        {
            // A record other than the first deleted on the server.
            QStringList others;
            for (const QString& bwid : qAsConst(records))
                if (bwid != records.first() && !deleted.contains(bwid))
                    others << bwid;
            if (others.isEmpty() || any_held())
                continue;
            const QString gone = others.at(int(random.bounded(others.size())));
            // Who is told at once: whoever shows the record or holds unsent edits of it.
            QVector<bool> to_tell(editors, false);
            QVector<int> told_before(editors, 0);
            for (int other = 0; other < editors; ++other)
            {
                told_before[other] = notices[other].size();
                to_tell[other] = record_of(other) == gone;
                for (const change_queue_entry& entry : qAsConst(pages[other]->change_queue))
                    to_tell[other] = to_tell[other] || entry.bwid == gone;
            }
            steps << QStringLiteral("the server deletes %1").arg(gone);
            bw_test_server_relay::delete_record(s.server, table, gone);
            deleted.insert(gone);
            ++played[QStringLiteral("record deleted on the server")];
            QVERIFY2(quiet(), fail(QStringLiteral("never quiet")).constData());
            for (int other = 0; other < editors; ++other)
            {
                // Whoever showed it or had unsent edits of it was told at once; those showing it view the first record.
                if (to_tell[other])
                    QVERIFY2(notices[other].size() > told_before[other],
                             fail(QStringLiteral("%1 showed or edited the deleted %2 and was not told").arg(name_of(other), gone))
                                 .constData());
                intent[other].remove(gone);
                if (record_of(other) == gone)
                {
                    steps << QStringLiteral("%1 views %2").arg(name_of(other), records.first());
                    QVERIFY(QTest::qWaitFor([&] {
                        docks[other]->activateWindow();
                        return docks[other]->isActiveWindow();
                    }));
                    view(pages[other], records.first());
                    if (QTest::currentTestFailed())
                        return;
                }
            }
        }
        else
        {
            steps << QStringLiteral("a quiet moment");
            if (!any_held())
            {
                QVERIFY2(quiet(), fail(QStringLiteral("never quiet")).constData());
                if (!check(QStringLiteral("at a quiet moment")))
                    return;
            }
        }
    }

    if (qEnvironmentVariableIsSet("BW_MANY_EDITORS_TIMES"))
        qInfo("%lld ms: the end", clock.elapsed());
    // The end: every save let through, then each saves what is left.
    steps << QStringLiteral("the end: every save let through, then each saves");
    for (int who = 0; who < editors; ++who)
        release(who);
    QVERIFY2(quiet(), fail(QStringLiteral("never quiet")).constData());
    if (!check(QStringLiteral("after every save was let through")))
        return;
    for (int who = 0; who < editors; ++who)
    {
        QVERIFY(QTest::qWaitFor([&] {
            docks[who]->activateWindow();
            return docks[who]->isActiveWindow();
        }));
        bw_admin_page* page = pages[who];
        QWidget* button = page->tab_widget->currentIndex() == 3 && content ? qobject_cast<bw_page_content*>(page)->editor->save_button.data()
                                                                           : page->individual_save_button.data();
        QVERIFY2(button && button->isEnabled(), fail(QStringLiteral("%1's Save stays unusable").arg(name_of(who))).constData());
        click(button);
        QVERIFY2(quiet(), fail(QStringLiteral("never quiet")).constData());
    }
    QVERIFY2(quiet(), fail(QStringLiteral("never quiet")).constData());
    for (int who = 0; who < editors; ++who)
        QVERIFY2(pages[who]->change_queue.isEmpty(),
                 fail(QStringLiteral("%1 has edits left after saving").arg(name_of(who))).constData());
    if (!check(QStringLiteral("at the end")))
        return;
    if (qEnvironmentVariableIsSet("BW_MANY_EDITORS_TIMES"))
        qInfo("%lld ms: checked", clock.elapsed());
    for (int who = 0; who < editors; ++who)
        played[QStringLiteral("notices")] += notices[who].size();
    controls_played[page_name].unite(reached);
    qInfo("seed %u: %s, %d editors, %d steps, %d of %d controls played; no key found for: %s", seed,
          qPrintable(page_name), editors, count, int(reached.size()), controls_offered[page_name],
          qPrintable(unkeyed.join(QStringLiteral(", "))));
    answers.while_asking = nullptr;
    // Later saves of this page, if any, are answered without this round's state.
    s.server.set_handler(change_command, [&s, page_kind](const bw_test_request& request) {
        return answer_change(s.server, page_kind, request);
    });
    }
    ++played[QStringLiteral("seeds")];
}

QTEST_MAIN(tst_many_editors_loopback)
#include "tst_many_editors_loopback.moc"
