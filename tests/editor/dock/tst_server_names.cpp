// Names a server sends (users, groups, accounts, content) are shown as they
// are written, never read as markup: after a log-on whose records carry tags,
// every page keeps its normal size and no label that holds such a name draws
// it as rich text, also after a pushed rename.
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_admin_page.h"
#include "bw_dock.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_pack_builder.h"
#include "bw_test_people.h"
#include "bw_time_scale.h"
#include "test_connect.h"

namespace
{
// Each would make a rich label as large as a wall, a link to elsewhere, or a
// heading that passes for one of ours.
const QString huge_picture = QStringLiteral("<img src='x' width='16000' height='16000'>");
const QString link = QStringLiteral("<a href='http://example.invalid/'>press here</a>");
const QString heading = QStringLiteral("<h1 style='font-size:300px'>Notice</h1>");
const QStringList markers{QStringLiteral("<img"), QStringLiteral("<a href"), QStringLiteral("<h1")};

bool holds_marker(const QString& text)
{
    for (const QString& marker : markers)
        if (text.contains(marker))
            return true;
    return false;
}

bool drawn_as_rich_text(const QLabel* label)
{
    return label->textFormat() == Qt::RichText
           || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

QString path_of(const QObject* object)
{
    QStringList names;
    for (const QObject* o = object; o; o = o->parent())
        names.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return names.join(QLatin1Char('/'));
}
} // namespace

class tst_server_names : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    bw_test_dock_session s;
    scripted_answers answers;

    // Every label of the dock that shows a hostile name as markup.
    QStringList rich_labels_with_names() const
    {
        QStringList found;
        for (const QLabel* label : s.dock->findChildren<QLabel*>())
            if (holds_marker(label->text()) && drawn_as_rich_text(label))
                found.append(path_of(label) + QStringLiteral(": ") + label->text().left(80));
        return found;
    }

    void check_page(const QString& page)
    {
        QCoreApplication::processEvents();
        const QStringList rich = rich_labels_with_names();
        QVERIFY2(rich.isEmpty(), qPrintable(page + QStringLiteral(":\n") + rich.join(QLatin1Char('\n'))));
        // A picture of 16000 pixels in a label would make the page at least that large.
        const QSize hint = s.dock->minimumSizeHint().expandedTo(s.dock->sizeHint());
        QVERIFY2(hint.width() < 4000 && hint.height() < 4000,
                 qPrintable(page + QStringLiteral(" wants ") + QString::number(hint.width()) + QLatin1Char('x')
                            + QString::number(hint.height())));
        // The names are there, as text.
        bool shown = false;
        for (const QLabel* label : s.dock->findChildren<QLabel*>())
            if (holds_marker(label->text()))
                shown = true;
        QVERIFY2(shown, qPrintable(page + QStringLiteral(" shows no name at all")));
    }

    // Opens a record on the page's view tab; its heading must name it.
    void view(bw_admin_page* page, const QString& bwid, const QString& marker, const QString& what)
    {
        page->view_button_slot(bwid);
        QTRY_VERIFY(page->title_label->text().contains(marker));
        check_page(what);
    }

    // A rename pushed while the record is shown.
    void push_rename(bw_admin_page* page, const QString& table, const QString& bwid, const QString& name,
                     const QString& marker, const QString& what)
    {
        const qint64 log = s.server.database().change(table, bwid, {QStringLiteral("name")},
                                                      QStringLiteral("<name>") + name + QStringLiteral("</name>"));
        QVERIFY(s.server.push(bw_test_pack_builder::sync_update_message(s.server.database(), table, {log})));
        QTRY_VERIFY(page->title_label->text().contains(marker));
        check_page(what + QStringLiteral(" after a pushed rename"));
    }

private slots:
    void initTestCase()
    {
        bw_time_scale::set_factor(1.0);
        bw_test_database& db = s.server.database();
        bw_test_people::fill(db, 10);
        // User 0 of account ac-1 in group ug-1, the first content item of ac-1: every name hostile.
        QString user = bw_test_people::user(0);
        user.replace(QStringLiteral("<first_name>") + bw_test_people::first_name(0) + QStringLiteral("</first_name>"),
                     QStringLiteral("<first_name>") + huge_picture + QStringLiteral("</first_name>"));
        user.replace(QStringLiteral("<last_name>") + bw_test_people::last_name(0) + QStringLiteral("</last_name>"),
                     QStringLiteral("<last_name>") + link + QStringLiteral("</last_name>"));
        db.set_record(QStringLiteral("users"), user);
        db.set_record(QStringLiteral("usergroups"),
                      QStringLiteral("<bwid>ug-1</bwid><name>") + heading + huge_picture
                          + QStringLiteral("</name><status>1</status><account_id><a>ac-1</a></account_id>"));
        db.set_record(QStringLiteral("accounts"),
                      QStringLiteral("<bwid>ac-1</bwid><name>") + huge_picture + link
                          + QStringLiteral("</name><number_of_users>") + huge_picture
                          + QStringLiteral("</number_of_users>"));
        // A setting the content page shows beside its own words.
        db.settings.prepend(QStringLiteral("<default_valid_for>") + heading + QStringLiteral("</default_valid_for>"));
        db.set_record(QStringLiteral("content_records"),
                      QStringLiteral("<bwid>") + bw_test_people::content_bwid(1) + QStringLiteral("</bwid><name>") + heading + huge_picture
                          + QStringLiteral("</name><c_type>1</c_type><status>1</status><account_id><a>ac-1</a></account_id>"));
        s.server.log_on().user_type = 5;
        s.server.log_on().user_details =
            QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner</last_name>");
        QVERIFY(s.start(bw_test_dock_session::installed_specification(), folder.path()));
        QVERIFY(s.wait_for_status());
    }

    void users_page()
    {
        QVERIFY(s.show_page(QStringLiteral("page_users"), QSize(1200, 900)));
        bw_page_users* page = s.dock->page_users;
        QVERIFY(page);
        page->find_button_slot(true);
        view(page, bw_test_people::user_bwid(0), QStringLiteral("<img"), QStringLiteral("users page"));
    }

    void user_groups_page()
    {
        QVERIFY(s.show_page(QStringLiteral("page_user_groups"), QSize(1200, 900)));
        bw_page_user_groups* page = s.dock->page_user_groups;
        QVERIFY(page);
        page->find_button_slot(true);
        view(page, QStringLiteral("ug-1"), QStringLiteral("<h1"), QStringLiteral("user groups page"));
        push_rename(page, QStringLiteral("usergroups"), QStringLiteral("ug-1"), link, QStringLiteral("<a href"),
                    QStringLiteral("user groups page"));
    }

    void accounts_page()
    {
        QVERIFY(s.show_page(QStringLiteral("page_accounts"), QSize(1200, 900)));
        bw_page_accounts* page = s.dock->page_accounts;
        QVERIFY(page);
        page->find_button_slot(true);
        view(page, QStringLiteral("ac-1"), QStringLiteral("<img"), QStringLiteral("accounts page"));
        push_rename(page, QStringLiteral("accounts"), QStringLiteral("ac-1"), heading, QStringLiteral("<h1"),
                    QStringLiteral("accounts page"));
    }

    void content_page()
    {
        QVERIFY(s.show_page(QStringLiteral("page_content"), QSize(1200, 900)));
        bw_page_content* page = s.dock->page_content;
        QVERIFY(page);
        page->find_button_slot(true);
        view(page, bw_test_people::content_bwid(1), QStringLiteral("<h1"), QStringLiteral("content page"));
    }
};

QTEST_MAIN(tst_server_names)
#include "tst_server_names.moc"
