// One check over every form control of the administration pages and of the
// content editor's Settings and Advanced tabs, in a real dock logged on to the
// loopback test server. The controls are found from the widgets the pages
// built from their definitions, so a control added later is checked too. Each
// is given stored values of every kind it could fail to show; it must show
// the value, or show that it holds none. The check prints how many it covered
// and fails when an input named after a definition is not among them.
#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_splitter.h"
#include "bw_test_dock_session.h"
#include "bw_test_form_controls.h"
#include "bw_test_people.h"
#include "bw_test_request.h"
#include "bw_time_scale.h"
#include "admin_view_clicks.h"

namespace
{
// The view tab's control of a record key, as the page itself names it.
struct view_control_of_page : bw_admin_page
{
    using bw_admin_page::view_control;
};

const bw_form_control* view_control_of(const bw_admin_page* page, const QString& key)
{
    return (page->*(&view_control_of_page::view_control))(key);
}

bool holds_widget(const bw_form_control& control, const QWidget* widget)
{
    const QList<const QWidget*> own = {control.line_edit.data(), control.text_edit.data(),  control.combo_box.data(),
                                       control.spin_box.data(),  control.date_edit.data(),  control.time_edit.data(),
                                       control.check_box.data(), control.radio_button.data(), control.group_box.data()};
    return widget && own.contains(widget);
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
    // of its view tab (the round-th value a control's kind can fail to
    // show): Save with nothing touched sends nothing.
    void save_with_nothing_touched_sends_nothing_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<int>("round");
        const QList<QStringList> pages = {{"page_users", "users", bw_test_people::user_bwid(7)},
                                          {"page_user_groups", "usergroups", "ug-1"},
                                          {"page_accounts", "accounts", "ac-3"},
                                          {"page_content", "content_records", bw_test_people::content_bwid(3)}};
        for (const QStringList& page : pages)
            for (int round = 0; round < 9; ++round)
                QTest::addRow("%s, value %d", qPrintable(page.at(0)), round)
                    << page.at(0) << page.at(1) << page.at(2) << round;
    }

    void save_with_nothing_touched_sends_nothing()
    {
        using namespace admin_view_clicks;
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(int, round);
        // The view tab's controls, as the pages build them from the installed definitions.
        bw_admin_page* shown = admin_view_clicks::page_of(session.dock.get(), page_name);
        QVERIFY(shown && shown->view_tab);
        QTemporaryDir own_folder;
        bw_test_dock_session s;
        bw_test_people::fill(s.server.database(), 10);
        bw_tag_record record(s.server.database().record(table, bwid));
        QVERIFY2(!record.get_tag(QStringLiteral("bwid")).isEmpty(), qPrintable(bwid));
        // Each control's record key, as the page itself names it: a key of
        // the record, or the control's name without its prefix.
        QStringList candidates;
        const QRegularExpression tag(QStringLiteral("<([a-z][a-z0-9_]*)>"));
        for (auto match = tag.globalMatch(record.data); match.hasNext();)
            candidates.append(match.next().captured(1));
        const QList<bw_test_form_controls::control> controls = bw_test_form_controls::of(shown->view_tab);
        for (const bw_test_form_controls::control& item : controls)
            candidates.append(QString(item.key).remove(QRegularExpression(QStringLiteral("^individual_"))));
        candidates.removeDuplicates();
        QStringList set;
        QStringList unreached;
        for (const bw_test_form_controls::control& item : controls)
        {
            const QStringList values = bw_test_form_controls::awkward_values(item.kind, bw_tag_record(item.definition));
            if (values.isEmpty())
                continue;
            QString key;
            for (const QString& candidate : candidates)
            {
                const bw_form_control* control = view_control_of(shown, candidate);
                if (control && holds_widget(*control, item.widget.data()))
                {
                    key = candidate;
                    break;
                }
            }
            if (key.isEmpty() || key == QLatin1String("bwid"))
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
        s.server.log_on().user_type = 5;
        s.server.log_on().user_details = session.server.log_on().user_details;
        QVERIFY(s.start(bw_test_dock_session::installed_specification(), own_folder.path()));
        QVERIFY(s.wait_for_status());
        QVERIFY(s.show_page(page_name, QSize(1200, 900)));
        bw_admin_page* page = page_of(s.dock.get(), page_name);
        view(page, bwid);
        if (QTest::currentTestFailed())
            return;
        const int before = s.server.requests().size();
        click(page->individual_save_button);
        QTest::qWait(200);
        QStringList sent;
        const QList<bw_test_request> requests = s.server.requests();
        for (int i = before; i < requests.size(); ++i)
            if (requests.at(i).command.endsWith(QLatin1String("_change")))
                sent.append(requests.at(i).message.left(400));
        qInfo("%s, value %d: %d controls held awkward values under their keys; no key found for: %s",
              qPrintable(page_name), round, int(set.size()), qPrintable(unreached.join(QStringLiteral(", "))));
        QVERIFY2(sent.isEmpty(), qPrintable(QStringLiteral("stored ") + set.join(QStringLiteral(", "))
                                            + QStringLiteral("\nsent: ") + sent.join(QLatin1Char('\n'))));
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
