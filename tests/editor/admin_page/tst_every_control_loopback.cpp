// One check over every form control of the administration pages and of the
// content editor's Settings and Advanced tabs, in a real dock logged on to the
// loopback test server. The controls are found from the widgets the pages
// built from their definitions, so a control added later is checked too. Each
// is given stored values of every kind it could fail to show; it must show
// the value, or show that it holds none. The check prints how many it covered
// and fails when an input named after a definition is not among them.
#include <QDate>
#include <functional>
#include <QRegularExpression>
#include <QTime>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_message.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_splitter.h"
#include "bw_test_dock_session.h"
#include "bw_test_server_relay.h"
#include "bw_sync_fixture.h"
#include "bw_test_form_controls.h"
#include "bw_test_pack_builder.h"
#include "bw_test_people.h"
#include "bw_test_request.h"
#include "bw_time_scale.h"
#include "admin_dock_session.h"
#include "admin_view_clicks.h"
#include "control_driver.h"

namespace
{
using control_driver::holds_widget;
using control_driver::view_control_of;

// Each control's record key, as the page itself names it: a key of the
// record, or the control's name without its prefix. Controls the page names
// no key for are left out.
QHash<const QWidget*, QString> view_keys(const bw_admin_page* page, const QString& record,
                                         const QList<bw_test_form_controls::control>& controls)
{
    QStringList candidates;
    const QRegularExpression tag(QStringLiteral("<([a-z][a-z0-9_]*)>"));
    for (auto match = tag.globalMatch(record); match.hasNext();)
        candidates.append(match.next().captured(1));
    for (const bw_test_form_controls::control& item : controls)
        candidates.append(QString(item.key).remove(QRegularExpression(QStringLiteral("^individual_"))));
    // The keys the page's own definitions name.
    const QRegularExpression defined(QStringLiteral("<individual_([a-z][a-z0-9_]*)>"));
    for (auto match = defined.globalMatch(page->page_spec.data); match.hasNext();)
        candidates.append(match.next().captured(1));
    candidates += page->view_keys();
    // A role's access settings, off the view tab, as the page names them.
    for (const QString& key : page->named_keys())
        if (key.contains(QLatin1String("_access.")))
            candidates.append(key);
    candidates.removeDuplicates();
    QHash<const QWidget*, QString> keys;
    for (const bw_test_form_controls::control& item : controls)
    {
        for (const QString& candidate : candidates)
        {
            const bw_form_control* control = view_control_of(page, candidate);
            if (control && holds_widget(*control, item.widget.data()))
            {
                if (candidate != QLatin1String("bwid"))
                    keys.insert(item.widget.data(), candidate);
                break;
            }
        }
    }
    return keys;
}

// A change made on the server, pushed to every logged-on editor as a colleague's is.
void push_values(bw_test_server& server, const QString& table, const QString& bwid,
                 const QHash<QString, QString>& values)
{
    if (values.isEmpty())
        return;
    bw_tag_record data;
    QStringList keys;
    for (auto value = values.constBegin(); value != values.constEnd(); ++value)
    {
        data.set_tag(value.key(), value.value());
        keys.append(value.key());
    }
    const qint64 logged = server.database().change(table, bwid, keys, data.data);
    const QString update = bw_test_pack_builder::sync_update_message(server.database(), table, {logged});
    for (const bw_test_session& session : server.sessions())
    {
        if (session.logged_on)
            server.push(update, session.session_id);
    }
}

// A value the control shows that it does not show now, as its record would
// hold it, for a colleague's change; "" when none is known.
QString other_value(QWidget* widget, const QString& list_tag = QString())
{
    const QString now = control_driver::shown(widget);
    if (qobject_cast<QCheckBox*>(widget))
        return now == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->isCheckable() ? (now == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1")) : QString();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
    {
        for (int index = 0; index < combo->count(); ++index)
        {
            const QString data = combo->itemData(index).toString();
            if (!data.isEmpty() && data != now)
                return data;
        }
        // A menu without choices shows none of any value.
        return combo->count() == 0 ? QStringLiteral("bw_not_listed") : QString();
    }
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
    {
        const int lowest = spin->property("bw_holds_no_number").toBool() ? spin->property("bw_lowest_real_number").toInt()
                                                                          : spin->minimum();
        for (int candidate : {lowest + 2, lowest + 1, lowest, spin->maximum()})
        {
            if (candidate >= lowest && candidate <= spin->maximum() && QString::number(candidate) != now)
                return QString::number(candidate);
        }
        return QString();
    }
    if (qobject_cast<QTimeEdit*>(widget))
        return now == QLatin1String("1015") ? QStringLiteral("1120") : QStringLiteral("1015");
    if (auto* date = qobject_cast<QDateEdit*>(widget))
    {
        const QDate lowest = date->property("bw_lowest_real_date").toDate();
        QDate day = QDate::currentDate().addDays(40);
        if (lowest.isValid() && day < lowest)
            day = lowest.addDays(1);
        if (day.toString(QStringLiteral("yyyyMMdd")) == now)
            day = day.addDays(1);
        return day <= date->maximumDate() ? day.toString(QStringLiteral("yyyyMMdd")) : QString();
    }
    if (QTableWidget* table = control_driver::tick_list(widget))
    {
        // The first row's tick turned over, written as the record's list is.
        const QTableWidgetItem* code = table->rowCount() > 0 ? table->item(0, 0) : nullptr;
        if (!code || list_tag.isEmpty())
            return QString();
        QStringList ids = now.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (ids.contains(code->text()))
            ids.removeAll(code->text());
        else
            ids.append(code->text());
        QString value;
        for (const QString& id : qAsConst(ids))
            value += QLatin1Char('<') + list_tag + QLatin1Char('>') + id + QStringLiteral("</") + list_tag + QLatin1Char('>');
        return value;
    }
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget))
        return now == QLatin1String("Pushed value") ? QStringLiteral("Pushed again") : QStringLiteral("Pushed value");
    return QString();
}

// The role access keys one control shows together, in the order it joins
// them (its key's role prefix kept); none for a control of one key.
QStringList joined_keys(const QString& key)
{
    static const QList<QStringList> joined = {
        {QStringLiteral("available"), QStringLiteral("view")},
        {QStringLiteral("view_result"), QStringLiteral("allow_results_step_through")},
        {QStringLiteral("verification_password"), QStringLiteral("verification_id_line")},
        {QStringLiteral("access_problem_demand_explanation"), QStringLiteral("access_problem_block_verification_password")},
        {QStringLiteral("external_approval"), QStringLiteral("external_host"), QStringLiteral("external_system_name"),
         QStringLiteral("external_call"), QStringLiteral("external_port"), QStringLiteral("external_id"),
         QStringLiteral("external_response_tag"), QStringLiteral("external_yes_tag"), QStringLiteral("external_feedback_tag")},
        {QStringLiteral("external_result"), QStringLiteral("external_result_call"), QStringLiteral("external_result_yes_tag")},
        {QStringLiteral("external_amend"), QStringLiteral("external_amend_call"), QStringLiteral("external_amend_yes_tag")}};
    if (!key.contains(QStringLiteral("_access.")))
        return {};
    const QString prefix = key.section(QLatin1Char('.'), 0, 0) + QLatin1Char('.');
    for (const QStringList& fields : joined)
    {
        if (!fields.contains(key.section(QLatin1Char('.'), 1)))
            continue;
        QStringList keys;
        for (const QString& field : fields)
            keys.append(prefix + field);
        return keys;
    }
    return {};
}

bool is_link(const QStringList& keys)
{
    return !keys.isEmpty() && keys.first().contains(QLatin1String(".external_"));
}

// A link's values as its line's text gives them: each comma-separated field's text after its label.
QString link_values(const QString& text)
{
    QStringList values;
    for (const QString& part : text.split(QLatin1Char(',')))
        values.append(part.contains(QLatin1Char(':')) ? part.section(QLatin1Char(':'), 1).simplified() : part.simplified());
    while (!values.isEmpty() && values.last().isEmpty())
        values.removeLast();
    return values.join(QLatin1Char('|'));
}

// What a control of joined keys shows for their values: a role's
// availability ("view_unseen" when not seen), its results viewing
// ("yes_and_step"), the options menus' two values joined by "_", a link's
// values.
QString joined_shown(const QStringList& keys, const std::function<QString(const QString&)>& value)
{
    QStringList values;
    for (const QString& key : keys)
        values.append(value(key));
    const QString field = keys.first().section(QLatin1Char('.'), 1);
    if (field == QLatin1String("available"))
        return values.at(1) == QLatin1String("no") ? QStringLiteral("view_unseen") : values.at(0);
    if (field == QLatin1String("view_result"))
        return values.at(1) == QLatin1String("yes") ? QStringLiteral("yes_and_step") : values.at(0);
    if (is_link(keys))
    {
        while (!values.isEmpty() && values.last().isEmpty())
            values.removeLast();
        return values.join(QLatin1Char('|'));
    }
    return values.join(QLatin1Char('_'));
}

// The keys' values a control of joined keys writes for what it shows.
QHash<QString, QString> joined_values(const QStringList& keys, const QString& shown)
{
    QHash<QString, QString> values;
    const QString field = keys.first().section(QLatin1Char('.'), 1);
    if (field == QLatin1String("available"))
    {
        if (shown == QLatin1String("view_unseen"))
            values.insert(keys.at(1), QStringLiteral("no"));
        else
        {
            values.insert(keys.at(0), shown);
            values.insert(keys.at(1), QStringLiteral("yes"));
        }
        return values;
    }
    if (field == QLatin1String("view_result"))
    {
        const bool step = shown == QLatin1String("yes_and_step");
        values.insert(keys.at(0), step ? QStringLiteral("yes") : shown);
        values.insert(keys.at(1), step ? QStringLiteral("yes") : QStringLiteral("no"));
        return values;
    }
    const QStringList parts = shown.split(is_link(keys) ? QLatin1Char('|') : QLatin1Char('_'));
    for (int i = 0; i < keys.size(); ++i)
        values.insert(keys.at(i), parts.size() == 1 && is_link(keys) ? QStringLiteral("%1 %2").arg(shown).arg(i) : parts.value(i));
    return values;
}
} // namespace

class tst_every_control_loopback : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    bw_test_dock_session session;

    QWidget* area(const QString& name, bw_tag_record& spec, QList<QWidget*>& left_aside) const
    {
        bw_dock* dock = session.dock.get();
        bw_edit* editor = dock->page_content ? dock->page_content->editor.data() : nullptr;
        if (name == QLatin1String("content page"))
        {
            spec = dock->page_content->page_spec;
            // The editor's controls are checked as their own area.
            if (editor)
                left_aside.append(editor);
            return dock->page_content;
        }
        if (name == QLatin1String("users page"))
        {
            spec = dock->page_users->page_spec;
            return dock->page_users;
        }
        if (name == QLatin1String("user groups page"))
        {
            spec = dock->page_user_groups->page_spec;
            return dock->page_user_groups;
        }
        if (name == QLatin1String("accounts page"))
        {
            spec = dock->page_accounts->page_spec;
            return dock->page_accounts;
        }
        if (editor && name == QLatin1String("content editor settings tab"))
        {
            spec = editor->spec;
            return editor->settings_splitter.data();
        }
        if (editor && name == QLatin1String("content editor advanced tab"))
        {
            spec = editor->spec;
            return editor->advanced_tab;
        }
        return nullptr;
    }

    // A super user's dock of its own on `s`, logged on and showing the page.
    bool start_dock(bw_test_dock_session& s, const QString& folder, const QString& page_name)
    {
        s.server.log_on().user_type = 5;
        s.server.log_on().user_details = session.server.log_on().user_details;
        return s.start(bw_test_dock_session::installed_specification(), folder) && s.wait_for_status()
               && s.show_page(page_name, QSize(1200, 900));
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QVERIFY(folder.isValid());
        bw_time_scale::set_factor(1.0);
        bw_test_people::fill(session.server.database(), 4);
        session.server.log_on().user_type = 5;
        session.server.log_on().user_details =
            QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner</last_name>"
                           "<account_id>ac-1</account_id>");
        QVERIFY(session.start(bw_test_dock_session::installed_specification(), folder.path()));
        QVERIFY(session.wait_for_status());
    }

    void every_control_shows_what_it_holds_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"content page", "users page", "user groups page", "accounts page",
                                 "content editor settings tab", "content editor advanced tab"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void every_control_shows_what_it_holds()
    {
        QFETCH(QString, name);
        bw_tag_record spec;
        QList<QWidget*> left_aside;
        QWidget* root = area(name, spec, left_aside);
        QVERIFY2(root, qPrintable(name));

        QList<bw_test_form_controls::control> controls;
        for (const bw_test_form_controls::control& item : bw_test_form_controls::of(root))
        {
            bool aside = false;
            for (QWidget* other : left_aside)
                aside = aside || other->isAncestorOf(item.widget);
            if (!aside)
                controls.append(item);
        }
        QVERIFY2(!controls.isEmpty(), qPrintable(name));

        // Every input named after a definition is one of the controls found.
        QStringList missed = bw_test_form_controls::left_out(root, spec);
        QVERIFY2(missed.isEmpty(), qPrintable(name + QStringLiteral(": left out: ") + missed.join(QStringLiteral(", "))));

        QStringList findings;
        int values = 0;
        int holding = 0;
        for (const bw_test_form_controls::control& item : controls)
        {
            QVERIFY2(item.kind >= e_form_control_type::label && item.kind <= e_form_control_type::tab_widget,
                     qPrintable(item.key + QStringLiteral(": a kind the check does not know")));
            const int tried = bw_test_form_controls::awkward_values(item.kind, bw_tag_record(item.definition)).size();
            values += tried;
            holding += tried > 0 ? 1 : 0;
            findings += bw_test_form_controls::check_shows_what_it_holds(item);
        }
        qInfo("%s: %d controls covered, %d of them holding values, %d stored values tried", qPrintable(name),
              int(controls.size()), holding, values);
        QVERIFY2(holding > 0, qPrintable(name));
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    }

    // Each page's record shown with awkward stored values in every control
    // of its view tab, and of the content page's access tab (the round-th
    // value a control's kind can fail to show): Save with nothing touched
    // sends nothing.
    void save_with_nothing_touched_sends_nothing_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<int>("round");
        QTest::addColumn<bool>("access_tab");
        const QList<QStringList> pages = {{"page_users", "users", bw_test_people::user_bwid(7)},
                                          {"page_user_groups", "usergroups", "ug-1"},
                                          {"page_accounts", "accounts", "ac-3"},
                                          {"page_content", "content_records", bw_test_people::content_bwid(3)},
                                          {"page_content", "content_records", bw_test_people::content_bwid(3), "access tab"}};
        for (const QStringList& page : pages)
            for (int round = 0; round < 9; ++round)
                QTest::addRow("%s%s, value %d", qPrintable(page.at(0)),
                              qPrintable(page.size() > 3 ? QLatin1Char(' ') + page.at(3) : QString()), round)
                    << page.at(0) << page.at(1) << page.at(2) << round << (page.size() > 3);
    }

    void save_with_nothing_touched_sends_nothing()
    {
        using namespace admin_view_clicks;
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(int, round);
        QFETCH(bool, access_tab);
        // The tab's controls, as the pages build them from the installed definitions.
        bw_admin_page* shown = admin_view_clicks::page_of(session.dock.get(), page_name);
        QVERIFY(shown && shown->view_tab);
        QWidget* tab = access_tab ? session.dock->page_content->access_tab.data() : shown->view_tab.data();
        QTemporaryDir own_folder;
        bw_test_dock_session s;
        bw_test_people::fill(s.server.database(), 10);
        bw_tag_record record(s.server.database().record(table, bwid));
        QVERIFY2(!record.get_tag(QStringLiteral("bwid")).isEmpty(), qPrintable(bwid));
        const QList<bw_test_form_controls::control> controls = bw_test_form_controls::of(tab);
        QHash<const QWidget*, QString> keys = view_keys(shown, record.data, controls);
        // A course's box of each role writes the role's "view", which its availability menu shows too.
        for (const bw_test_form_controls::control& item : controls)
        {
            const int role = QStringList{QStringLiteral("individual_course_c_availability"),
                                         QStringLiteral("individual_course_m_availability"),
                                         QStringLiteral("individual_course_s_availability")}
                                 .indexOf(item.key);
            if (access_tab && role >= 0)
                keys.insert(item.widget.data(), bw_page_content::role_prefixes.at(role) + QStringLiteral(".view"));
        }
        QStringList set;
        QStringList unreached;
        for (const bw_test_form_controls::control& item : controls)
        {
            const QStringList values = bw_test_form_controls::awkward_values(item.kind, bw_tag_record(item.definition));
            if (values.isEmpty())
                continue;
            const QString key = keys.value(item.widget.data());
            if (key.isEmpty())
            {
                unreached.append(item.key);
                continue;
            }
            const QString value = values.at(round % values.size());
            record.set_tag(key, value);
            set.append(key + QLatin1Char('=') + value);
        }
        QVERIFY2(!set.isEmpty(), qPrintable(page_name));
        s.server.database().set_record(table, record.data);
        QVERIFY(start_dock(s, own_folder.path(), page_name));
        bw_admin_page* page = page_of(s.dock.get(), page_name);
        view(page, bwid);
        if (QTest::currentTestFailed())
            return;
        QPushButton* save = page->individual_save_button;
        if (access_tab)
        {
            bw_page_content* content = s.dock->page_content;
            click_tab(content->tab_widget, content->tab_widget->indexOf(content->access_tab));
            for (int step = 0; step < 5 && content->access_plus_button->isEnabled(); ++step)
                QTest::mouseClick(content->access_plus_button, Qt::LeftButton);
            save = content->access_save_button;
        }
        const int before = s.server.requests().size();
        click(save);
        QTest::qWait(200);
        QStringList sent;
        const QList<bw_test_request> requests = s.server.requests();
        for (int i = before; i < requests.size(); ++i)
            if (requests.at(i).command.endsWith(QLatin1String("_change")))
                sent.append(requests.at(i).message.left(400));
        qInfo("%s: %d controls held awkward values under their keys; no key found for: %s", QTest::currentDataTag(),
              int(set.size()), qPrintable(unreached.join(QStringLiteral(", "))));
        // Only an input the page says holds no value of the record goes without a key.
        for (const QString& name : shown->view_inputs_without_key())
            unreached.removeAll(name);
        QVERIFY2(unreached.isEmpty(), qPrintable(QStringLiteral("no record key: ") + unreached.join(QStringLiteral(", "))));
        QVERIFY2(sent.isEmpty(), qPrintable(QStringLiteral("stored ") + set.join(QStringLiteral(", "))
                                            + QStringLiteral("\nsent: ") + sent.join(QLatin1Char('\n'))));
    }

    // Every control of a record's view tab, or of the content editor's
    // settings and advanced tabs, driven as a person drives it on a record
    // the loopback server holds, every value read back from the server:
    // (a) a pick, a typed value and a group turned on send what the control
    // then shows, and the record read back in a colleague's editor shows the
    // same; (b) after No to the save question each control shows the stored
    // value again; (c) a colleague's change pushed from the server shows in a
    // control holding nothing unsent, and one holding an unsent change keeps
    // it and its person is told. A control none of them reached fails.
    void every_control_round_trip_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        // Where the record's controls are: the page's view tab (-1), its
        // access tab (-2), or the content editor's tab of that number.
        QTest::addColumn<int>("editor_tab");
        QTest::newRow("users page") << "page_users" << "users" << bw_test_people::user_bwid(7) << -1;
        QTest::newRow("user groups page") << "page_user_groups" << "usergroups" << "ug-1" << -1;
        QTest::newRow("accounts page") << "page_accounts" << "accounts" << "ac-2" << -1;
        QTest::newRow("content page") << "page_content" << "content_records" << "c-exam-s" << -1;
        QTest::newRow("content page access tab") << "page_content" << "content_records" << "c-exam-s" << -2;
        QTest::newRow("content page access tab, course") << "page_content" << "content_records" << "c-course-s" << -2;
        QTest::newRow("content editor settings tab") << "page_content" << "content_records" << "c-exam-s" << 0;
        QTest::newRow("content editor advanced tab") << "page_content" << "content_records" << "c-exam-s" << 1;
    }

    void every_control_round_trip()
    {
        using namespace admin_view_clicks;
        using namespace control_driver;
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(int, editor_tab);
        admin_dock_session s;
        bw_test_people::fill(s.server.database(), 10);
        // An account as a server holds it (the editor takes a record of 40
        // characters or fewer for none), and an exam whose time limit is off
        // with no number, that shows a random selection of its screens and
        // its unfinished-screens menu.
        s.server.database().set_record(QStringLiteral("accounts"),
                                       QStringLiteral("<bwid>ac-2</bwid><name>Brackwater Academy</name><status>1</status>"
                                                      "<maximum_users>500</maximum_users><expiry>20991231</expiry>"
                                                      "<address_1>1 Mill Lane</address_1>"));
        s.server.database().set_record(
            QStringLiteral("content_records"),
            QStringLiteral("<bwid>c-exam-s</bwid><name>Settings exam</name><c_type>1</c_type><status>1</status>"
                           "<account_id><a>ac-1</a></account_id>"
                           "<screen_selection_type>1</screen_selection_type><random_select_number>3</random_select_number>"
                           "<options_and_buttons><show_unfinished_menu>1</show_unfinished_menu><time_limit>0</time_limit>"
                           "</options_and_buttons>"));
        // A course whose roles see it, holding the exam.
        s.server.database().set_record(
            QStringLiteral("content_records"),
            QStringLiteral("<bwid>c-course-s</bwid><name>Settings course</name><c_type>0</c_type><status>1</status>"
                           "<account_id><a>ac-1</a></account_id><linked_content><c>c-exam-s</c></linked_content>"
                           "<candidate_access><view>yes</view></candidate_access><tutor_access><view>no</view></tutor_access>"));
        bw_test_server_relay::of(s.server).on = true;
        const QString specification = bw_test_dock_session::installed_specification();
        QVERIFY(start_dock(s, s.folder.path(), page_name));
        const bw_tag_record first_record(s.server.database().record(table, bwid));
        QVERIFY2(!first_record.get_tag(QStringLiteral("bwid")).isEmpty(), qPrintable(bwid));

        // The record shown in a dock as a person opens it; the root of its controls.
        auto show_record = [&](bw_dock* dock) -> QWidget* {
            bw_admin_page* shown = page_of(dock, page_name);
            if (editor_tab == -1)
            {
                view(shown, bwid);
                return shown->view_tab;
            }
            if (editor_tab == -2)
            {
                view(shown, bwid);
                bw_page_content* content = dock->page_content;
                click_tab(content->tab_widget, content->tab_widget->indexOf(content->access_tab));
                // Every level of the tab shown, as a person raises it.
                for (int step = 0; step < 5 && content->access_plus_button && content->access_plus_button->isEnabled(); ++step)
                    QTest::mouseClick(content->access_plus_button, Qt::LeftButton);
                return content->access_tab;
            }
            bw_edit* editor = open_editor(dock, dock->page_content, bwid, editor_tab);
            if (!editor)
                return nullptr;
            return editor_tab == 0 ? static_cast<QWidget*>(editor->settings_splitter.data()) : editor->advanced_tab.data();
        };
        bw_admin_page* page = page_of(s.dock.get(), page_name);
        QWidget* root = show_record(s.dock.get());
        QVERIFY(root && !QTest::currentTestFailed());
        QPushButton* save = editor_tab == -1   ? page->individual_save_button.data()
                            : editor_tab == -2 ? s.dock->page_content->access_save_button.data()
                                               : s.dock->page_content->editor->save_button.data();
        // Leaving the record for the find tab asks about unsent changes; back, it is shown again.
        auto leave = [&] { click_tab(page->tab_widget, page->tab_widget->indexOf(page->find_tab)); };
        auto come_back = [&] {
            if (editor_tab == -1)
                click_tab(page->tab_widget, page->tab_widget->indexOf(page->view_tab));
            else if (editor_tab == -2)
                click_tab(page->tab_widget, page->tab_widget->indexOf(s.dock->page_content->access_tab));
            else
                click_tab(page->tab_widget, 3);
        };

        struct tracked
        {
            bw_test_form_controls::control item;
            QString key;
            QString first;           // shown when the record was first shown
            bool under_group_off = false;
            QStringList reached;     // the checks that reached it
            int position = 0;        // in the enumeration
            QStringList keys;        // the keys it shows together, when more than one
        };
        QList<tracked> controls;
        const QList<bw_test_form_controls::control> found = bw_test_form_controls::of(root);
        const QHash<const QWidget*, QString> keys = view_keys(page, first_record.data, found);
        int without_values = 0;
        for (int position = 0; position < found.size(); ++position)
        {
            const bw_test_form_controls::control& item = found.at(position);
            if (bw_test_form_controls::awkward_values(item.kind, bw_tag_record(item.definition)).isEmpty()
                && !tick_list(item.widget))
            {
                ++without_values;
                continue;
            }
            if (editor_tab == -1 && !item.widget->isVisible())
                bring_into_view(page, item.widget);
            const QString key = keys.value(item.widget.data());
            controls.append({item, key, shown(item.widget), false, {}, position, joined_keys(key)});
            if (is_link(controls.last().keys))
                controls.last().first = link_values(shown(item.widget));
        }
        QVERIFY2(!controls.isEmpty(), qPrintable(page_name));
        // The controls inside a checkable group shown off count once it is turned on.
        for (const tracked& group : controls)
        {
            auto* box = qobject_cast<QGroupBox*>(group.item.widget.data());
            if (!box || !box->isCheckable() || box->isChecked())
                continue;
            for (tracked& inner : controls)
                inner.under_group_off = inner.under_group_off || (inner.item.widget != box && box->isAncestorOf(inner.item.widget));
        }
        // A password is shown as a mask once stored.
        auto masked = [](QWidget* widget, const QString& value) {
            return qobject_cast<QLineEdit*>(widget) && widget->objectName().contains(QLatin1String("password"))
                           && !value.isEmpty()
                       ? QStringLiteral("*****")
                       : value;
        };
        auto name_of = [](const tracked& control) { return control.key.isEmpty() ? control.item.key : control.key; };
        auto held_value = [&](const QString& key) { return held(s.server, table, bwid, key); };
        // What a control shows, in the form its keys' values make it.
        auto shown_as = [&](const tracked& control) {
            return is_link(control.keys) ? link_values(shown(control.item.widget)) : shown(control.item.widget);
        };
        // What a control must show for its keys' values, queued or else stored.
        auto shown_for = [&](const tracked& control, const QHash<QString, QString>& values) {
            auto value = [&](const QString& key) { return values.contains(key) ? values.value(key) : held_value(key); };
            return control.keys.isEmpty() ? as_compared(control.item.widget, value(control.key))
                                          : joined_shown(control.keys, value);
        };
        // A tick of a key stored as "yes" or "no" (a course's role seeing it) pushed in that form.
        auto in_stored_form = [&](const tracked& control, const QString& value) {
            const QString stored = held_value(control.key);
            if (!qobject_cast<QCheckBox*>(control.item.widget.data())
                || (stored != QLatin1String("yes") && stored != QLatin1String("no")))
                return value;
            return value == QLatin1String("1") ? QStringLiteral("yes") : QStringLiteral("no");
        };
        auto any_queued = [](const tracked& control, const QHash<QString, QString>& values) {
            if (control.keys.isEmpty())
                return values.contains(control.key);
            for (const QString& key : control.keys)
                if (values.contains(key))
                    return true;
            return false;
        };
        QStringList findings;
        int typed = 0;
        QHash<QString, QString> queue = queued(page, bwid);
        // Acts on a control and checks that what it then shows is what is queued under its key.
        auto drive = [&](tracked& control, const QStringList& avoid, bool by_wheel = false) -> outcome {
            QWidget* widget = control.item.widget;
            const QString before = shown(widget);
            const outcome done = by_wheel ? turn_wheel(widget, avoid) : act(widget, avoid, ++typed);
            if (done == outcome::not_possible)
                return done;
            const QHash<QString, QString> now = queued(page, bwid);
            const QStringList keys_moved = moved(queue, now);
            queue = now;
            if (control.key.isEmpty())
            {
                // Of the keys that moved, the one whose value it shows; of
                // several, the one its name starts with, else the nearest to its name.
                int best = -1;
                for (const QString& key : keys_moved)
                {
                    if (keys_moved.size() > 1 && as_compared(widget, now.value(key)) != shown(widget))
                        continue;
                    const QString last = key.section(QLatin1Char('.'), -1);
                    const QString& name = control.item.key;
                    int common = 0;
                    while (common < qMin(last.size(), name.size()) && last.at(common) == name.at(common))
                        ++common;
                    const int score = (name.startsWith(last) ? 1000 : 0) + common;
                    if (score > best)
                    {
                        best = score;
                        control.key = key;
                    }
                }
            }
            // A round button sends its group's choice, not its own tick.
            if (qobject_cast<QRadioButton*>(widget))
                return done;
            // A control the page names no key for, and that queues nothing, is
            // no record's: it is listed, and taken in once it has a key.
            if (done == outcome::changed && !control.key.isEmpty() && !any_queued(control, now)
                && shown_for(control, now) != shown_as(control))
                findings.append(QStringLiteral("%1 stored \"%2\" shows \"%3\": nothing is queued for it")
                                    .arg(control.key, held_value(control.key), shown(widget)));
            else if (!control.key.isEmpty() && any_queued(control, now) && shown_for(control, now) != shown_as(control))
                findings.append(QStringLiteral("%1 stored \"%2\" shows \"%3\" and queues \"%4\"")
                                    .arg(control.key, held_value(control.key), shown_as(control), shown_for(control, now)));
            return done;
        };
        // Save pressed; the server then holds every queued value.
        auto save_and_read_back = [&](const QString& round) -> QHash<QString, QString> {
            const QHash<QString, QString> sent = queued(page, bwid);
            click(save);
            (void)QTest::qWaitFor([&] {
                if (!page->change_queue.isEmpty())
                    return false;
                for (auto value = sent.constBegin(); value != sent.constEnd(); ++value)
                {
                    if (held_value(value.key()) != value.value())
                        return false;
                }
                return true;
            }, slow);
            for (auto value = sent.constBegin(); value != sent.constEnd(); ++value)
            {
                if (held_value(value.key()) != value.value())
                    findings.append(QStringLiteral("%1: %2 sent \"%3\", the server holds \"%4\"")
                                        .arg(round, value.key(), value.value(), held_value(value.key())));
            }
            queue = queued(page, bwid);
            return sent;
        };

        // (a) Each control changed once; a control under a group shown off is
        // left as the group's turning on leaves it.
        int picked = 0;
        QList<QWidget*> groups_turned_on;
        for (tracked& control : controls)
        {
            if (control.under_group_off)
                continue;
            const outcome done = drive(control, {});
            if (done == outcome::not_possible)
                continue;
            ++picked;
            control.reached.append(QStringLiteral("a"));
            auto* box = qobject_cast<QGroupBox*>(control.item.widget.data());
            if (box && box->isChecked())
                groups_turned_on.append(box);
        }
        // Every control that shows an enabled value sends it, whatever was changed after it.
        for (const tracked& control : controls)
        {
            QWidget* widget = control.item.widget;
            if (control.key.isEmpty() || !any_queued(control, queue) || !widget->isEnabled() || qobject_cast<QRadioButton*>(widget))
                continue;
            if (shown_for(control, queue) != shown_as(control))
                findings.append(QStringLiteral("%1 stored \"%2\" shows \"%3\" and sends \"%4\"")
                                    .arg(control.key, held_value(control.key), shown_as(control), shown_for(control, queue)));
        }
        QStringList shown_before_save;
        for (const tracked& control : controls)
            shown_before_save.append(shown(control.item.widget));
        save_and_read_back(QStringLiteral("(a)"));
        int group_on = 0;
        for (int i = 0; i < controls.size(); ++i)
        {
            tracked& control = controls[i];
            if (shown(control.item.widget) != shown_before_save.at(i))
                findings.append(QStringLiteral("%1 stored \"%2\" showed \"%3\" when saved, \"%4\" after the server's echo")
                                    .arg(name_of(control), held_value(control.key), shown_before_save.at(i),
                                         shown(control.item.widget)));
            for (QWidget* box : qAsConst(groups_turned_on))
            {
                if (control.under_group_off && control.item.widget != box && box->isAncestorOf(control.item.widget))
                {
                    control.reached.append(QStringLiteral("group"));
                    ++group_on;
                }
            }
        }
        // The record read back from the server, in a colleague's editor, shows the same.
        QVERIFY(s.start_second_editor(specification, s.folder.path()));
        bw_dock* reader = s.second_dock.get();
        reader->combo_change(page_name);
        reader->resize(1200, 900);
        reader->move(40, 40);
        reader->show();
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        QVERIFY(bw_sync_fixture::wait_for([&] { return !s.second_connection->status_information_text.isEmpty(); }));
        QWidget* read_root = show_record(reader);
        QVERIFY(read_root && !QTest::currentTestFailed());
        const QList<bw_test_form_controls::control> read = bw_test_form_controls::of(read_root);
        // The colleague's editor builds the same controls in the same order.
        for (int i = 0; i < controls.size(); ++i)
        {
            tracked& control = controls[i];
            QWidget* twin = read.size() == found.size() && read.at(control.position).key == control.item.key
                                ? read.at(control.position).widget.data()
                                : nullptr;
            if (!twin)
            {
                findings.append(control.item.key + QStringLiteral(": not found in the colleague's editor"));
                continue;
            }
            if (!control.reached.isEmpty() && !control.key.isEmpty()
                && masked(twin, shown(twin)) != masked(control.item.widget, shown(control.item.widget)))
                findings.append(QStringLiteral("%1 stored \"%2\" shows \"%3\"; read back from the server it shows \"%4\"")
                                    .arg(name_of(control), held_value(control.key), shown(control.item.widget), shown(twin)));
        }
        QHash<QString, QString> stored_after_a;
        for (const tracked& control : controls)
        {
            if (!control.key.isEmpty())
                stored_after_a.insert(control.key, held_value(control.key));
        }
        s.dock->activateWindow();

        // (b) Each control changed again, then No to the save question. A
        // notice the dock shows meanwhile is the active window: the menus,
        // numbers, times and dates are turned with the wheel over them, as a
        // person does without clicking them first.
        QList<QString> before_no;
        int dropped = 0;
        int wheeled = 0;
        for (tracked& control : controls)
            before_no.append(shown(control.item.widget));
        emit page->notice_display(QStringLiteral("A colleague's save changed this record."));
        QTRY_VERIFY(s.dock->message_box && s.dock->message_box->isVisible());
        QList<int> changed_b;
        for (int i = 0; i < controls.size(); ++i)
        {
            const bool by_wheel = turns_with_wheel(controls.at(i).item.widget);
            if (by_wheel)
            {
                s.dock->message_box->activateWindow();
                QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(s.dock->message_box.data()));
            }
            if (drive(controls[i], {controls.at(i).first}, by_wheel) == outcome::not_possible)
                continue;
            changed_b.append(i);
            wheeled += by_wheel ? 1 : 0;
        }
        emit page->notice_display(QString());
        s.dock->activateWindow();
        if (!changed_b.isEmpty())
        {
            const int asked = s.answers.questions.size();
            s.answers.answers = {false};
            leave();
            if (s.answers.questions.size() == asked && !queued(page, bwid).isEmpty())
                findings.append(QStringLiteral("(b): leaving with changes queued asked nothing"));
            come_back();
            QApplication::processEvents();
            for (int i = 0; i < controls.size(); ++i)
            {
                tracked& control = controls[i];
                if (!control.key.isEmpty()
                    && masked(control.item.widget, shown(control.item.widget)) != masked(control.item.widget, before_no.at(i)))
                    findings.append(QStringLiteral("%1 stored \"%2\" shows \"%3\" after No (\"%4\" before the change)")
                                        .arg(name_of(control), held_value(control.key), shown(control.item.widget),
                                             before_no.at(i)));
                if (changed_b.contains(i))
                {
                    control.reached.append(QStringLiteral("b"));
                    ++dropped;
                }
            }
        }
        queue = queued(page, bwid);
        if (!queue.isEmpty())
            findings.append(QStringLiteral("(b): queued after No: ") + QStringList(queue.keys()).join(QStringLiteral(", ")));

        // (c) A colleague's change of every key pushed while nothing is unsent:
        // a key (a) changed goes back to the first record's value, and the
        // control shows what it showed for it; any other key takes a value the
        // control can show.
        // The element a list key writes its rows in, as its values show it.
        auto list_tag_of = [&](const QString& key) {
            for (const QString& value : {first_record.get_tag(key), stored_after_a.value(key)})
            {
                QStringList rows;
                QString tag;
                if (bw_three_way_merge::read_list(key, value, rows, tag) && !tag.isEmpty())
                    return tag;
            }
            return QString();
        };
        QHash<QString, QString> pushed;
        QHash<QString, QString> expected;
        for (const tracked& control : controls)
        {
            if (control.key.isEmpty() || pushed.contains(control.key))
                continue;
            if (!control.keys.isEmpty())
            {
                // Keys shown together are pushed together: back to the first
                // record's where (a) changed them, else to another choice.
                auto first_value = [&](const QString& key) { return first_record.get_tag(key); };
                auto after_a = [&](const QString& key) { return stored_after_a.value(key); };
                QString value = joined_shown(control.keys, first_value);
                if (value == joined_shown(control.keys, after_a))
                    value = is_link(control.keys) ? QStringLiteral("Pushed value") : other_value(control.item.widget);
                if (value.isEmpty())
                    continue;
                const QHash<QString, QString> values = joined_values(control.keys, value);
                for (auto one = values.constBegin(); one != values.constEnd(); ++one)
                    pushed.insert(one.key(), one.value());
                auto now_value = [&](const QString& key) { return values.contains(key) ? values.value(key) : after_a(key); };
                const QString joined = joined_shown(control.keys, now_value);
                expected.insert(control.key, is_link(control.keys) ? joined
                                                                   : bw_test_form_controls::expected_shown(control.item.widget, joined));
                continue;
            }
            const QString first = first_record.get_tag(control.key);
            if (first != stored_after_a.value(control.key))
                pushed.insert(control.key, first);
            else if (!qobject_cast<QRadioButton*>(control.item.widget.data()))
            {
                const QString value = in_stored_form(control, other_value(control.item.widget, list_tag_of(control.key)));
                if (!value.isEmpty())
                {
                    pushed.insert(control.key, value);
                    expected.insert(control.key, tick_list(control.item.widget)
                                                     ? as_compared(control.item.widget, value)
                                                     : as_compared(control.item.widget,
                                                                   bw_test_form_controls::expected_shown(control.item.widget, value)));
                }
            }
        }
        push_values(s.server, table, bwid, pushed);
        auto shows_pushed = [&](const tracked& control) {
            if (control.key.isEmpty() || (!pushed.contains(control.key) && !expected.contains(control.key)))
                return true;
            const QString want = expected.contains(control.key) ? expected.value(control.key) : control.first;
            return shown_as(control) == want;
        };
        (void)QTest::qWaitFor([&] {
            for (const tracked& control : controls)
            {
                if (!shows_pushed(control))
                    return false;
            }
            return true;
        }, 5000);
        int pushed_shown = 0;
        for (tracked& control : controls)
        {
            if (control.key.isEmpty() || (!pushed.contains(control.key) && !expected.contains(control.key)))
                continue;
            control.reached.append(QStringLiteral("c"));
            ++pushed_shown;
            if (!shows_pushed(control))
                findings.append(QStringLiteral("%1 pushed \"%2\" shows \"%3\" (\"%4\" expected)")
                                    .arg(control.key, pushed.value(control.key), shown_as(control),
                                         expected.value(control.key, control.first)));
        }

        // A colleague's change pushed over this person's unsent changes: they
        // stay on screen and queued, the person is told, and Save sends them.
        QSignalSpy notices(page, &bw_admin_page::notice_display);
        QList<int> unsent;
        for (int i = 0; i < controls.size(); ++i)
        {
            tracked& control = controls[i];
            QStringList avoid = {shown(control.item.widget)};
            if (!control.key.isEmpty())
                avoid.append(shown_for(control, stored_after_a));
            if (drive(control, avoid) != outcome::not_possible)
                unsent.append(i);
        }
        queue = queued(page, bwid);
        QHash<QString, QString> pushed_over;
        for (int i : qAsConst(unsent))
        {
            const tracked& control = controls.at(i);
            const QString& key = control.key;
            if (!key.isEmpty() && !control.keys.isEmpty() && any_queued(control, queue))
            {
                // Keys shown together: a value other than the unsent one and the stored one.
                const QString stored = shown_for(control, {});
                const QString own = shown_for(control, queue);
                QString value = shown_for(control, stored_after_a) != stored ? shown_for(control, stored_after_a) : QString();
                if (value.isEmpty() || value == own)
                    value = is_link(control.keys) ? QStringLiteral("Pushed again") : other_value(control.item.widget);
                if (value.isEmpty() || value == own || value == stored)
                    continue;
                const QHash<QString, QString> values = joined_values(control.keys, value);
                for (auto one = values.constBegin(); one != values.constEnd(); ++one)
                    pushed_over.insert(one.key(), one.value());
            }
            else if (!key.isEmpty() && queue.contains(key))
                pushed_over.insert(key, stored_after_a.value(key) != held_value(key) ? stored_after_a.value(key)
                                                                                     : in_stored_form(control, other_value(control.item.widget, list_tag_of(key))));
        }
        QList<QString> held_on_screen;
        for (const tracked& control : controls)
            held_on_screen.append(shown(control.item.widget));
        const QHash<QString, QString> unsent_values = queue;
        QHash<QString, QString> held_before_push;
        for (auto key = pushed_over.constBegin(); key != pushed_over.constEnd(); ++key)
            held_before_push.insert(key.key(), held_value(key.key()));
        push_values(s.server, table, bwid, pushed_over);
        QTest::qWait(300);
        (void)QTest::qWaitFor([&] { return queued(page, bwid) != unsent_values || !notices.isEmpty(); }, 5000);
        QStringList told;
        for (const QList<QVariant>& notice : qAsConst(notices))
            told.append(notice.value(0).toString());
        const QString told_text = told.join(QLatin1Char('\n'));
        if (qEnvironmentVariableIsSet("BW_EVERY_CONTROL_LIST"))
        {
            for (auto one = pushed_over.constBegin(); one != pushed_over.constEnd(); ++one)
                qInfo("pushed over: %s = \"%s\" (unsent \"%s\")", qPrintable(one.key()), qPrintable(one.value()),
                      qPrintable(unsent_values.value(one.key())));
            for (const QString& line : told_text.split(QLatin1Char('\n')))
                qInfo("told: %s", qPrintable(line));
        }
        int kept = 0;
        for (int i : qAsConst(unsent))
        {
            tracked& control = controls[i];
            if (control.key.isEmpty() || !any_queued(control, pushed_over))
                continue;
            const QString caption = page->field_caption(control.key);
            if (!control.keys.isEmpty())
            {
                // A choice that writes several keys stays whole; a link keeps
                // its unsent fields and shows the pushed others. Told when the
                // push changed a key the person's choice or fields set otherwise.
                const QHash<QString, QString> own = is_link(control.keys) ? unsent_values
                                                                          : joined_values(control.keys, held_on_screen.at(i));
                bool clash = false;
                for (const QString& key : control.keys)
                    clash = clash
                            || (own.contains(key) && (is_link(control.keys) ? unsent_values.contains(key) : true)
                                && pushed_over.contains(key) && pushed_over.value(key) != own.value(key)
                                && pushed_over.value(key) != held_before_push.value(key));
                const QString want = is_link(control.keys) ? shown_for(control, unsent_values) : held_on_screen.at(i);
                control.reached.append(QStringLiteral("c unsent"));
                ++kept;
                if (shown_as(control) != want)
                    findings.append(QStringLiteral("%1 held the unsent \"%2\"; a push of its keys shows \"%3\" (\"%4\" expected)")
                                        .arg(control.key, held_on_screen.at(i), shown_as(control), want));
                if (clash && !told_text.contains(caption))
                    findings.append(QStringLiteral("%1 kept the unsent \"%2\" over a push of its keys; \"%3\" not told")
                                        .arg(control.key, held_on_screen.at(i), caption));
                continue;
            }
            const bool same = unsent_values.value(control.key) == pushed_over.value(control.key);
            // A change equal to the pushed value is no longer unsent: the record shows it as stored.
            if (same)
                continue;
            control.reached.append(QStringLiteral("c unsent"));
            ++kept;
            if (tick_list(control.item.widget))
            {
                // A list keeps both people's rows.
                const QString merged = bw_three_way_merge::merge_list(control.key, held_before_push.value(control.key),
                                                                      unsent_values.value(control.key),
                                                                      pushed_over.value(control.key));
                if (shown(control.item.widget) != as_compared(control.item.widget, merged))
                    findings.append(QStringLiteral("%1 held the unsent \"%2\"; a push of \"%3\" shows \"%4\", not both people's rows")
                                        .arg(control.key, held_on_screen.at(i), pushed_over.value(control.key),
                                             shown(control.item.widget)));
                continue;
            }
            if (shown(control.item.widget) != held_on_screen.at(i))
                findings.append(QStringLiteral("%1 held the unsent \"%2\"; a push of \"%3\" shows \"%4\"")
                                    .arg(control.key, held_on_screen.at(i), pushed_over.value(control.key),
                                         shown(control.item.widget)));
            if (!told_text.contains(caption))
                findings.append(QStringLiteral("%1 kept the unsent \"%2\" over a push of \"%3\"; \"%4\" not told (told: %5)")
                                    .arg(control.key, unsent_values.value(control.key), pushed_over.value(control.key),
                                         caption, told_text.isEmpty() ? QStringLiteral("nothing") : told_text));
        }
        save_and_read_back(QStringLiteral("(c)"));
        // Saved, every control shows what the server holds.
        for (const tracked& control : controls)
        {
            if (control.key.isEmpty() || !control.item.widget->isEnabled() || qobject_cast<QRadioButton*>(control.item.widget.data())
                || tick_list(control.item.widget) || control.item.widget->objectName().contains(QLatin1String("password")))
                continue;
            const QString held_shown = control.keys.isEmpty()
                                           ? bw_test_form_controls::expected_shown(control.item.widget, held_value(control.key))
                                           : shown_for(control, {});
            const QString want = control.keys.isEmpty() || is_link(control.keys)
                                     ? held_shown
                                     : bw_test_form_controls::expected_shown(control.item.widget, held_shown);
            if (!bw_test_form_controls::shows(control.item.kind, bw_tag_record(control.item.definition),
                                              as_compared(control.item.widget, want), shown_as(control)))
                findings.append(QStringLiteral("%1 shows \"%2\" after (c)'s save; the server holds \"%3\"")
                                    .arg(control.key, shown_as(control), want));
        }

        // A control the page names no record key for, and that queues none, is
        // listed: it is taken in by the checks once it has one.
        QStringList unreached;
        QStringList keyless;
        for (const tracked& control : controls)
        {
            if (qEnvironmentVariableIsSet("BW_EVERY_CONTROL_LIST"))
                qInfo("  %s %s [%s] first \"%s\" now \"%s\"", qPrintable(control.item.widget->metaObject()->className()),
                      qPrintable(name_of(control)), qPrintable(control.reached.join(QLatin1Char(','))),
                      qPrintable(control.first), qPrintable(shown(control.item.widget)));
            if (control.reached.isEmpty() && !control.key.isEmpty())
                unreached.append(name_of(control));
            if (control.key.isEmpty())
                keyless.append(control.item.key);
        }
        qInfo("%s: %d controls holding values (%d more hold none); (a) picked or typed %d, under a group turned on %d;"
              " (b) dropped at No %d, %d of them turned by the wheel; (c) pushed with nothing unsent %d, pushed over an unsent change %d;"
              " no record key: %s",
              QTest::currentDataTag(), int(controls.size()), without_values, picked, group_on, dropped, wheeled, pushed_shown,
              kept, qPrintable(keyless.join(QStringLiteral(", "))));
        QVERIFY2(unreached.isEmpty(), qPrintable(QStringLiteral("reached by no check: ") + unreached.join(QStringLiteral(", "))));
        if (qEnvironmentVariableIsSet("BW_EVERY_CONTROL_LIST"))
            for (const QString& finding : qAsConst(findings))
                qInfo("finding: %s", qPrintable(finding));
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    }

    // On a course, each role's "sees the course" box and its availability menu
    // show one key: a click on either, with the role's tab in front, moves
    // the other at once, and Save stores what both then show.
    void course_box_and_menu_of_each_role_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("by_box");
        const char* roles[] = {"candidates", "tutors", "learning managers"};
        for (int role = 0; role < 3; ++role)
        {
            QTest::addRow("%s, box clicked", roles[role]) << role << true;
            QTest::addRow("%s, menu picked", roles[role]) << role << false;
        }
    }

    void course_box_and_menu_of_each_role()
    {
        using namespace admin_view_clicks;
        QFETCH(int, role);
        QFETCH(bool, by_box);
        admin_dock_session s;
        bw_test_people::fill(s.server.database(), 4);
        // Each role starts otherwise: seen by a group, unseen, seen individually.
        s.server.database().set_record(
            QStringLiteral("content_records"),
            QStringLiteral("<bwid>c-course-r</bwid><name>Roles course</name><c_type>0</c_type><status>1</status>"
                           "<account_id><a>ac-1</a></account_id>"
                           "<candidate_access><view>yes</view><available>see_usergroup_membership</available></candidate_access>"
                           "<tutor_access><view>no</view><available>see_individual_membership</available></tutor_access>"
                           "<learning_manager_access><view>yes</view><available>see_individual_membership</available>"
                           "</learning_manager_access>"));
        bw_test_server_relay::of(s.server).on = true;
        QVERIFY(start_dock(s, s.folder.path(), QStringLiteral("page_content")));
        bw_page_content* page = s.dock->page_content;
        view(page, QStringLiteral("c-course-r"));
        QVERIFY(!QTest::currentTestFailed());
        click_tab(page->tab_widget, page->tab_widget->indexOf(page->access_tab));
        for (int step = 0; step < 5 && page->access_plus_button && page->access_plus_button->isEnabled(); ++step)
            QTest::mouseClick(page->access_plus_button, Qt::LeftButton);
        QTabWidget* role_tabs = page->individual_access_tabs.tab_widget;
        QVERIFY(role_tabs && role_tabs->isTabEnabled(role));
        click_tab(role_tabs, role);
        QCOMPARE(role_tabs->currentIndex(), role);
        bw_form_control* boxes[] = {&page->individual_course_c_availability, &page->individual_course_m_availability,
                                    &page->individual_course_s_availability};
        QCheckBox* box = boxes[role]->check_box;
        QComboBox* menu = page->roles[role].available.combo_box;
        QVERIFY(box && menu);
        QTRY_VERIFY(box->isVisible() && menu->isVisible());

        const QString prefix = bw_page_content::role_prefixes.at(role) + QLatin1Char('.');
        const QString view_key = prefix + QStringLiteral("view");
        const QString available_key = prefix + QStringLiteral("available");
        auto held_value = [&](const QString& key) {
            return held(s.server, QStringLiteral("content_records"), QStringLiteral("c-course-r"), key);
        };
        const bool seen_before = held_value(view_key) != QLatin1String("no");
        QCOMPARE(box->isChecked(), seen_before);
        QCOMPARE(menu->currentData().toString(), seen_before ? held_value(available_key) : QStringLiteral("view_unseen"));

        // Unseen after the click when seen before; seen "To everyone" when picked from the menu.
        const QString menu_after = seen_before ? QStringLiteral("view_unseen")
                                               : by_box ? held_value(available_key) : QStringLiteral("yes");
        if (by_box)
            control_driver::click_indicator(box, QStyle::SE_CheckBoxIndicator);
        else
        {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->rect().center());
            QTRY_VERIFY(menu->view() && menu->view()->isVisible());
            QAbstractItemView* list = menu->view();
            const int index = menu->findData(menu_after);
            QVERIFY(index >= 0);
            // The pointer moved onto the entry, then clicked, as a person does.
            const QPoint entry = list->visualRect(list->model()->index(index, menu->modelColumn())).center();
            QTest::mouseMove(list->viewport(), entry);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, entry);
        }
        QTRY_VERIFY(!menu->view()->isVisible());
        const char* moved = by_box ? "the menu" : "the box";
        QVERIFY2(box->isChecked() == !seen_before,
                 qPrintable(QStringLiteral("%1 not moved: the box shows %2").arg(moved).arg(box->isChecked())));
        QVERIFY2(menu->currentData().toString() == menu_after,
                 qPrintable(QStringLiteral("%1 not moved: the menu shows \"%2\", \"%3\" expected")
                                .arg(moved, menu->currentData().toString(), menu_after)));

        click(page->access_save_button);
        const QString view_after = seen_before ? QStringLiteral("no") : QStringLiteral("yes");
        QTRY_VERIFY_WITH_TIMEOUT(page->change_queue.isEmpty() && held_value(view_key) == view_after, slow);
        // What the server holds is what both show, after the save as before it.
        if (!seen_before)
            QCOMPARE(held_value(available_key), menu_after);
        QCOMPARE(box->isChecked(), !seen_before);
        QCOMPARE(menu->currentData().toString(), menu_after);
        // Every other role's pair is untouched.
        for (int other = 0; other < 3; ++other)
        {
            if (other == role)
                continue;
            const QString other_view = held(s.server, QStringLiteral("content_records"), QStringLiteral("c-course-r"),
                                            bw_page_content::role_prefixes.at(other) + QStringLiteral(".view"));
            QCOMPARE(boxes[other]->check_box->isChecked(), other_view != QLatin1String("no"));
        }
    }

    // The content page's Results tab holds no value of the record: no form
    // control there holds one (a control added later that does fails here,
    // to be taken into every_control_round_trip); each report picked from its
    // menu asks the server for the report the menu shows, and nothing is
    // queued, saved or asked about.
    void results_tab_holds_no_record_value()
    {
        using namespace admin_view_clicks;
        admin_dock_session s;
        bw_test_people::fill(s.server.database(), 10);
        QVERIFY(start_dock(s, s.folder.path(), QStringLiteral("page_content")));
        bw_page_content* page = s.dock->page_content;
        const QString bwid = bw_test_people::content_bwid(3);
        view(page, bwid);
        click_tab(page->tab_widget, page->tab_widget->indexOf(page->results_tab));
        QStringList holding;
        for (const bw_test_form_controls::control& item : bw_test_form_controls::of(page->results_tab))
            if (!bw_test_form_controls::awkward_values(item.kind, bw_tag_record(item.definition)).isEmpty()
                || control_driver::tick_list(item.widget))
                holding.append(item.key);
        QVERIFY2(holding.isEmpty(), qPrintable(QStringLiteral("controls holding a record value: ") + holding.join(QStringLiteral(", "))));

        // Each report picked as a person does: the menu reached with Tab, stepped with the arrow keys.
        QComboBox* menu = page->results_report_combo;
        QVERIFY(menu && menu->isVisible());
        s.dock->activateWindow();
        menu->setFocus(Qt::TabFocusReason);
        static const QHash<QString, QString> folders = {{QStringLiteral("results"), QStringLiteral("<folder>results</folder>")},
                                                        {QStringLiteral("qa"), QStringLiteral("<folder>questions</folder>")}};
        int picked = 0;
        for (int target : {2, 1, 0})
        {
            const int before = s.server.requests().size();
            while (menu->currentIndex() != target)
                QTest::keyClick(menu, menu->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
            const QString shown = menu->currentData().toString();
            QTest::qWait(100);
            QStringList asked;
            const QList<bw_test_request> requests = s.server.requests();
            for (int i = before; i < requests.size(); ++i)
                if (requests.at(i).command == QLatin1String("report_request"))
                    asked.append(requests.at(i).message);
            if (folders.contains(shown))
            {
                QVERIFY2(asked.size() >= 1 && asked.last().contains(folders.value(shown))
                             && asked.last().contains(QStringLiteral("<c_bwid>") + bwid + QStringLiteral("</c_bwid>")),
                         qPrintable(shown + QStringLiteral(" asked: ") + asked.join(QLatin1Char('\n'))));
            }
            else
                QVERIFY2(asked.isEmpty(), qPrintable(shown + QStringLiteral(" asked: ") + asked.join(QLatin1Char('\n'))));
            QVERIFY2(page->change_queue.isEmpty(), qPrintable(shown));
            ++picked;
        }
        const int asked = s.answers.questions.size();
        click_tab(page->tab_widget, page->tab_widget->indexOf(page->find_tab));
        QCOMPARE(s.answers.questions.size(), asked);
        qInfo("content page results tab: %d controls holding values; %d reports picked, each asked as shown, nothing queued",
              int(holding.size()), picked);
        QCOMPARE(picked, menu->count());
    }

    // A role's link on the access tab typed as a person may type it, then
    // left with Tab: the line shows the fields a save sends, and Save stores
    // what it shows.
    void access_link_left_shows_what_a_save_sends_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("queues");
        QTest::newRow("too few fields") << "Active:yes,Host:left.example" << false;
        QTest::newRow("a comma inside a value")
            << "Active:yes,Host:a,b,External System Name:,Call:,Port:,Content ID:,Response Tag:,Yes Value:,Feedback Tag:" << true;
        QTest::newRow("all fields") << "Active:yes,Host:h.example,External System Name:Sys,Call:go,Port:8080,Content ID:7,"
                                       "Response Tag:r,Yes Value:y,Feedback Tag:f"
                                    << true;
    }

    void access_link_left_shows_what_a_save_sends()
    {
        using namespace admin_view_clicks;
        QFETCH(QString, typed);
        QFETCH(bool, queues);
        admin_dock_session s;
        bw_test_people::fill(s.server.database(), 10);
        s.server.database().set_record(QStringLiteral("content_records"),
                                       QStringLiteral("<bwid>c-exam-s</bwid><name>Settings exam</name><c_type>1</c_type>"
                                                      "<status>1</status><account_id><a>ac-1</a></account_id>"));
        QVERIFY(start_dock(s, s.folder.path(), QStringLiteral("page_content")));
        bw_page_content* page = s.dock->page_content;
        view(page, QStringLiteral("c-exam-s"));
        click_tab(page->tab_widget, page->tab_widget->indexOf(page->access_tab));
        for (int step = 0; step < 5 && page->access_plus_button->isEnabled(); ++step)
            QTest::mouseClick(page->access_plus_button, Qt::LeftButton);
        QLineEdit* line = page->roles[0].external_access.line_edit;
        QVERIFY(line && line->isVisible() && line->isEnabled());
        const QStringList keys = joined_keys(QStringLiteral("candidate_access.external_approval"));
        // The line as the record's values write it, with the labels it first showed.
        const QString first = line->text();
        auto as_written = [&](const std::function<QString(const QString&)>& value) {
            QStringList fields;
            for (int i = 0; i < keys.size(); ++i)
                fields.append(first.section(QLatin1Char(','), i, i).section(QLatin1Char(':'), 0, 0) + QLatin1Char(':')
                              + value(keys.at(i)));
            return fields.join(QLatin1Char(',')) + (first.endsWith(QLatin1Char(',')) ? QStringLiteral(",") : QString());
        };
        s.dock->activateWindow();
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, line->rect().center());
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Tab);
        QTRY_VERIFY(!line->hasFocus());
        const QHash<QString, QString> queue = control_driver::queued(page, QStringLiteral("c-exam-s"));
        auto held_value = [&](const QString& key) { return held(s.server, QStringLiteral("content_records"), QStringLiteral("c-exam-s"), key); };
        auto sent = [&](const QString& key) { return queue.contains(key) ? queue.value(key) : held_value(key); };
        QCOMPARE(!queue.isEmpty(), queues);
        // Left, the line reads as the save would store it.
        QCOMPARE(line->text(), as_written(sent));
        const QString shown = line->text();
        if (!queues)
            return;
        click(page->access_save_button);
        QVERIFY(QTest::qWaitFor([&] { return page->change_queue.isEmpty() && held_value(keys.at(1)) == queue.value(keys.at(1)); }, slow));
        QCOMPARE(shown, as_written(held_value));
        QTRY_COMPARE(line->text(), shown);
    }

    // Every record key a notice of a colleague's change can name, on the four
    // pages and the content settings: named as its person sees it on screen
    // (the control's caption), each value as the control shows it; never a
    // stored code, key name or picture's text. Each control holding a value
    // on those tabs is reached by one key.
    void notice_names_every_key_as_shown_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("key");
        for (const char* name : {"page_content", "page_users", "page_user_groups", "page_accounts"})
        {
            const bw_admin_page* page = admin_view_clicks::page_of(session.dock.get(), QLatin1String(name));
            QVERIFY(page);
            for (const QString& key : page->named_keys())
                QTest::addRow("%s, %s", name, qPrintable(key)) << QString::fromLatin1(name) << key;
        }
    }

    void notice_names_every_key_as_shown()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, key);
        const bw_admin_page* page = admin_view_clicks::page_of(session.dock.get(), page_name);
        const QStringList segments = key.split(QLatin1Char('.'));
        auto is_code = [&](const QString& text) {
            static const QRegularExpression identifier(QStringLiteral("[A-Za-z0-9]_[A-Za-z0-9]|[a-z]\\.[a-z]|<"));
            return text.contains(identifier) || segments.contains(text)
                   || ((key.contains(QLatin1Char('_')) || key.contains(QLatin1Char('.'))) && text.contains(key));
        };
        const QString caption = page->field_caption(key);
        QVERIFY2(!caption.isEmpty() && !is_code(caption), qPrintable(key + QStringLiteral(" named ") + caption));

        const bw_form_control* control = page->view_control(key);
        const bw_tag_record spec = page->page_spec;
        // The values each kind of control holds, and what it shows for them.
        QList<QPair<QString, QStringList>> tried; // value, the texts it may show as
        const QString on = spec.get_tag(QStringLiteral("pushed_value_on"));
        const QString off = spec.get_tag(QStringLiteral("pushed_value_off"));
        static const QHash<QString, QString> row_letters = {{QStringLiteral("account_id"), QStringLiteral("a")},
                                                            {QStringLiteral("linked_content"), QStringLiteral("c")},
                                                            {QStringLiteral("dependent_content"), QStringLiteral("c")},
                                                            {QStringLiteral("user_groups"), QStringLiteral("g")}};
        const QString last = segments.last();
        if (last.endsWith(QLatin1String("_data")))
        {
            // A picture: never its stored text.
            tried.append({QStringLiteral("<lhtml><img src=\"bw_account_logo.png\"></lhtml><flogo_data>iVBORw0KGgoAAAANSUhEUg"
                                         "AAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==</flogo_data>"),
                          {}});
            tried.append({QString(), {}});
        }
        else if (!control)
        {
            // A file's name shows as the label beside its picture shows it.
            QVERIFY2(last.endsWith(QLatin1String("_name")), qPrintable(key + QStringLiteral(": no control shows it")));
            tried.append({QStringLiteral("school.ico"), {QStringLiteral("school.ico")}});
        }
        else if (last.contains(QLatin1String("password")) && !last.contains(QLatin1String("_block_")))
            qInfo("%s: a password, never shown", qPrintable(key));
        else if (control->combo_box)
        {
            QStringList texts;
            for (int i = 0; i < control->combo_box->count(); ++i)
                texts.append(control->combo_box->itemText(i));
            texts.append(spec.get_tag(QStringLiteral("pushed_value_unlisted")));
            for (int i = 0; i < control->combo_box->count(); ++i)
            {
                // A two-key choice is tried by each key's share of its value.
                for (const QString& part : control->combo_box->itemData(i).toString().split(QLatin1Char('_')))
                    tried.append({part, texts});
                tried.append({control->combo_box->itemData(i).toString(), texts});
            }
        }
        else if (control->check_box || control->radio_button || control->group_box)
        {
            const QStringList texts = key == QLatin1String("screen_selection_type")
                                          ? QStringList{session.dock->page_content->editor->show_all_screens.radio_button->text(),
                                                        session.dock->page_content->editor->randomly_select_screens.radio_button->text()}
                                          : QStringList{on, off};
            for (const char* value : {"1", "0", "yes", "no"})
                tried.append({QLatin1String(value), texts});
        }
        else if (control->date_edit)
        {
            const QString none = control->definition.get_tag(QStringLiteral("no_date_text"));
            const QDate date(2051, 2, 3);
            tried.append({QStringLiteral("20510203"), {date.toString(control->date_edit->displayFormat())}});
            tried.append({QString(), {none.isEmpty() ? off : none}});
        }
        else if (control->time_edit)
            tried.append({QStringLiteral("0930"), {QTime(9, 30).toString(control->time_edit->displayFormat())}});
        else if (control->spin_box)
            tried.append({QString::number(control->spin_box->maximum()), {QString::number(control->spin_box->maximum())}});
        else if (control->list_table && row_letters.contains(last) && control->list_table->rowCount() > 0)
        {
            QString value;
            QStringList names;
            for (int row = 0; row < qMin(2, control->list_table->rowCount()); ++row)
            {
                const QString code = control->list_table->item(row, 0)->text();
                value += QLatin1Char('<') + row_letters.value(last) + QLatin1Char('>') + code + QStringLiteral("</")
                         + row_letters.value(last) + QLatin1Char('>');
                names.append(control->list_table->item(row, 1)->text());
            }
            tried.append({value, {names.join(QStringLiteral(", "))}});
        }
        else if (control->list_table && control->list_table->rowCount() > 1)
        {
            // Ticks kept as one element a row.
            const QString first = control->list_table->item(0, 0)->text();
            const QString second = control->list_table->item(1, 0)->text();
            tried.append({QStringLiteral("<%1>1</%1>\n<%2>0</%2>\n").arg(first, second),
                          {control->list_table->item(0, 1)->text()}});
        }
        else if (control->line_edit || control->text_edit)
            tried.append({QStringLiteral("Plain words"), {QStringLiteral("Plain words")}});
        else
            qInfo("%s: a list of its own kind, named only", qPrintable(key));

        QStringList findings;
        for (const auto& value : qAsConst(tried))
        {
            const QString shown = page->value_as_shown(key, value.first);
            const bool listed = value.second.isEmpty() || value.second.contains(shown);
            // A stored code shows only where the control itself shows that text.
            const bool code = shown.contains(QLatin1Char('<')) || shown.contains(QLatin1String("flogo_data"))
                              || (shown.size() > 60 && !shown.contains(QLatin1Char(' ')))
                              || (shown == value.first && !value.second.contains(shown) && !value.first.isEmpty());
            if (!listed || code || shown.isEmpty())
                findings.append(QStringLiteral("\"%1\" shown as \"%2\"").arg(value.first.left(40), shown.left(80)));
        }
        qInfo("%s %s: named \"%s\", %d values tried", qPrintable(page_name), qPrintable(key), qPrintable(caption),
              int(tried.size()));
        QVERIFY2(findings.isEmpty(), qPrintable(key + QStringLiteral(": ") + findings.join(QStringLiteral("; "))));
    }

    // Each control holding a value on the view tabs and the content settings
    // shows a key the pages name, so the table above reaches it.
    void every_control_is_named_by_a_key_data()
    {
        every_control_shows_what_it_holds_data();
    }

    void every_control_is_named_by_a_key()
    {
        QFETCH(QString, name);
        bw_tag_record spec;
        QList<QWidget*> left_aside;
        QWidget* area_root = area(name, spec, left_aside);
        QVERIFY(area_root);
        bw_admin_page* page = name.startsWith(QLatin1String("content")) ? session.dock->page_content
                              : name == QLatin1String("users page")   ? static_cast<bw_admin_page*>(session.dock->page_users)
                              : name == QLatin1String("user groups page")
                                  ? static_cast<bw_admin_page*>(session.dock->page_user_groups)
                                  : static_cast<bw_admin_page*>(session.dock->page_accounts);
        // The record's tabs only: the find tab's controls hold what is looked for.
        QList<QWidget*> roots;
        if (name.startsWith(QLatin1String("content editor")))
            roots = {area_root};
        else
            roots = {page->view_tab.data()};
        if (page == session.dock->page_content)
            roots.append(session.dock->page_content->access_tab.data());
        QList<const bw_form_control*> named;
        for (const QString& key : page->named_keys())
        {
            if (const bw_form_control* control = page->view_control(key))
                named.append(control);
        }
        QStringList unnamed;
        int reached = 0;
        for (QWidget* root : qAsConst(roots))
        {
            for (const bw_test_form_controls::control& item : bw_test_form_controls::of(root))
            {
                bool aside = false;
                for (QWidget* other : left_aside)
                    aside = aside || other->isAncestorOf(item.widget);
                if (aside || bw_test_form_controls::awkward_values(item.kind, bw_tag_record(item.definition)).isEmpty())
                    continue;
                // A choice or number in a named box is named with it.
                bool found = false;
                for (const bw_form_control* control : qAsConst(named))
                    found = found || holds_widget(*control, item.widget.data())
                            || (control->group_box && control->group_box->isAncestorOf(item.widget));
                // Controls that show no record key of their own.
                static const QStringList shown_otherwise = {
                    // a course's view key, named by the role's availability menu
                    QStringLiteral("individual_course_c_availability"),
                    QStringLiteral("individual_course_m_availability"),
                    QStringLiteral("individual_course_s_availability"),
                    // what the users page's results list shows, not the user's record
                    QStringLiteral("results_display_type"), QStringLiteral("results_shortcut"),
                    QStringLiteral("results_start_date"), QStringLiteral("results_end_date"),
                    QStringLiteral("results_display_cancelled")};
                if (!found && shown_otherwise.contains(item.key))
                    continue;
                if (found)
                    ++reached;
                else if (!unnamed.contains(item.key))
                    unnamed.append(item.key);
            }
        }
        qInfo("%s: %d controls holding values named by a key; not named: %s", qPrintable(name), reached,
              qPrintable(unnamed.join(QStringLiteral(", "))));
        QVERIFY(reached > 0);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(tst_every_control_loopback)
#include "tst_every_control_loopback.moc"
