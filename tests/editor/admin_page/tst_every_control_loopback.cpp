// One check over every form control of the administration pages and of the
// content editor's Settings and Advanced tabs, in a real dock logged on to the
// loopback test server. The controls are found from the widgets the pages
// built from their definitions, so a control added later is checked too. Each
// is given stored values of every kind it could fail to show; it must show
// the value, or show that it holds none. The check prints how many it covered
// and fails when an input named after a definition is not among them.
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
#include "bw_time_scale.h"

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
};

QTEST_MAIN(tst_every_control_loopback)
#include "tst_every_control_loopback.moc"
