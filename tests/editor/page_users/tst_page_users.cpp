#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "bw_page_users.h"
#include "bw_table.h"
#include "bw_tag_record.h"

// The users page built from the installed specification, logged on over
// local tables of made-up users, accounts, groups and content.
class tst_page_users : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    std::unique_ptr<bw_table> users;
    std::unique_ptr<bw_table> accounts;
    std::unique_ptr<bw_table> groups;
    std::unique_ptr<bw_table> content;

    static QString page_text()
    {
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        return spec.get_tag(QStringLiteral("user_spec"))
               + QStringLiteral("<application_title>Editor</application_title>");
    }

    static QString settings(const QString& extra = QString())
    {
        return QStringLiteral("<user_title>Candidate</user_title><tutor_title>Tutor</tutor_title>"
                              "<learning_manager_title>Manager</learning_manager_title>"
                              "<database_manager_title>Administrator</database_manager_title>"
                              "<super_user_title>Owner</super_user_title>")
               + extra;
    }

    static QString user(const QString& bwid, int type, const QString& first, const QString& last,
                        const QString& username, const QString& extra = QString())
    {
        return QStringLiteral("<bwid>%1</bwid><user_type>%2</user_type><status>1</status><first_name>%3</first_name>"
                              "<last_name>%4</last_name><username>%5</username><password>secretword</password>"
                              "<account_id>ac-1</account_id>")
                   .arg(bwid)
                   .arg(type)
                   .arg(first, last, username)
               + extra;
    }

    static QStringList default_users()
    {
        return {user("u-1", 4, "Ada", "Logon", "admin"),
                user("u-2", 1, "Bryn", "Carver", "bcarver", "<user_groups><g>ug-1</g></user_groups><studentno>S100</studentno>"),
                user("u-3", 1, "Cato", "Dunmore", "cdunmore", "<linked_content><c>c-1</c></linked_content>"),
                user("u-4", 2, "Delia", "Carver", "dcarver"),
                user("u-5", 3, "Emrys", "Fallow", "efallow"),
                user("u-6", 5, "Fen", "Gale", "fgale"),
                QStringLiteral("<bwid>u-7</bwid><user_type>1</user_type><status>0</status><first_name>Gil</first_name>"
                               "<last_name>Hart</last_name><username>ghart</username><account_id>ac-2</account_id>")};
    }

    int tables_made = 0;

    // Each table in a folder of its own: a table reopened in an old folder keeps its rows.
    bw_table* make(std::unique_ptr<bw_table>& table, const QString& name, const QStringList& records)
    {
        const QString path = folder.path() + QLatin1Char('/') + name + QString::number(++tables_made);
        QDir().mkpath(path);
        table = std::make_unique<bw_table>(nullptr, path + QLatin1Char('/'), 100,
                                           name.left(2), encryption_plain, false);
        table->begin_batch();
        for (const QString& record : records)
            table->write_record(record);
        table->end_batch();
        return table.get();
    }

    void log_on(bw_page_users& page, int type, const QString& rights = QString(), const QString& extra = QString(),
                const QStringList& records = default_users())
    {
        make(users, QStringLiteral("users"), records);
        make(accounts, QStringLiteral("accounts"),
             {QStringLiteral("<bwid>ac-1</bwid><name>Alpha</name>"), QStringLiteral("<bwid>ac-2</bwid><name>Beta</name>"),
              QStringLiteral("<bwid>ac-3</bwid><name>Zed</name><special>1</special>")});
        make(groups, QStringLiteral("groups"),
             {QStringLiteral("<bwid>ug-1</bwid><name>Group one</name><account_id><a>ac-1</a></account_id>"),
              QStringLiteral("<bwid>ug-2</bwid><name>Other</name><account_id><a>ac-12</a></account_id>")});
        make(content, QStringLiteral("content"),
             {QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><account_id><a>ac-1</a></account_id>"
                             "<candidate_access><available>see_individual_membership</available></candidate_access>")});
        page.set_up_for_user(settings(extra), type,
                             QStringLiteral("<bwid>u-1</bwid><account_id>ac-1</account_id><edit_rs>") + rights
                                 + QStringLiteral("</edit_rs>"),
                             users.get(), accounts.get(), groups.get(), content.get());
    }

    static QStringList found_ids(const bw_page_users& page)
    {
        QStringList ids;
        for (int row = 0; row < page.found_table->rowCount(); ++row)
            ids.append(page.found_table->item(row, 0)->text());
        ids.sort();
        return ids;
    }

    static int combo_count(const bw_form_control& control)
    {
        return control.combo_box ? control.combo_box->count() : -1;
    }

private slots:
    void construction();
    void set_up_data();
    void set_up();
    void set_up_lists();
    void titles_follow_each_server();
    void find_data();
    void find();
    void any_text_leaves_out_the_password();
    void find_limit();
    void clear_page_empties_lists();
};

void tst_page_users::construction()
{
    bw_page_users page(nullptr, page_text(), QStringLiteral("<users_dl><find_advanced_detail>3</find_advanced_detail></users_dl>"));
    QCOMPARE(page.tab_widget->count(), 3);
    QVERIFY(!page.tab_widget->isTabEnabled(1));
    QCOMPARE(page.individual_controls.size(), 28);
    QCOMPARE(page.found_table->columnCount(), 9);
    // Before log-on the maximum is 1.
    QCOMPARE(page.find_advanced_detail, 1);
    QVERIFY(!page.find_plus_button->isEnabled());
    QVERIFY(page.found_table->isColumnHidden(7));
    QVERIFY(page.found_table->isColumnHidden(1));
    QCOMPARE(page.find_first_name.line_edit->styleSheet(), QStringLiteral("background-image: url(resources/search.png);"));
    QVERIFY(page.read_only);
}

void tst_page_users::set_up_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("type_choices");
    QTest::addColumn<int>("max_find");
    QTest::addColumn<bool>("can_cancel");
    QTest::addColumn<bool>("create_enabled");
    QTest::addColumn<bool>("history_visible");
    QTest::addColumn<bool>("previews");

    QTest::newRow("tutor") << 2 << "" << "" << 1 << 1 << false << true << false << false;
    QTest::newRow("manager") << 3 << "" << "" << 3 << 3 << false << true << false << false;
    QTest::newRow("manager may cancel") << 3 << "" << "<can_cancel>3</can_cancel>" << 3 << 3 << true << true << false
                                        << false;
    QTest::newRow("manager with global edit") << 3 << "<global_edit>1</global_edit>" << "" << 3 << 4 << false << true
                                              << false << false;
    QTest::newRow("administrator") << 4 << "<view_change_history>1</view_change_history><can_view_previews>1</can_view_previews>"
                                   << "" << 4 << 3 << true << true << true << true;
    QTest::newRow("administrator barred from creating") << 4 << "<cannot_create_users>1</cannot_create_users>" << ""
                                                        << 4 << 3 << true << false << false << false;
    QTest::newRow("owner creates anyway") << 5 << "<cannot_create_users>1</cannot_create_users>" << "" << 5 << 4
                                          << true << true << true << true;
    QTest::newRow("read-only") << 5 << "<read_only>1</read_only>" << "" << 5 << 4 << true << false << true << true;
    QTest::newRow("candidate") << 1 << "" << "" << 0 << 1 << false << true << false << false;
}

void tst_page_users::set_up()
{
    QFETCH(int, type);
    QFETCH(QString, rights);
    QFETCH(QString, extra);
    QFETCH(int, type_choices);
    QFETCH(int, max_find);
    QFETCH(bool, can_cancel);
    QFETCH(bool, create_enabled);
    QFETCH(bool, history_visible);
    QFETCH(bool, previews);

    bw_page_users page(nullptr, page_text(), QString());
    // A tutor after an administrator on the same page keeps none of the administrator's rights.
    if (type > 1)
        log_on(page, 5);
    log_on(page, type, rights, extra);
    QCOMPARE(combo_count(page.find_user_type), type_choices + 1);
    QCOMPARE(combo_count(page.individual_controls.at(6)), type_choices);
    QCOMPARE(combo_count(page.global_edit_user_type), type_choices);
    QCOMPARE(page.max_find_detail, max_find);
    QCOMPARE(page.logged_on.can_cancel, can_cancel);
    QCOMPARE(page.logged_on.can_view_previews, previews);
    QCOMPARE(page.create_button->isEnabled(), create_enabled);
    QCOMPARE(!page.history_button->isHidden(), history_visible);
    QCOMPARE(page.save_button->isEnabled(), !rights.contains(QStringLiteral("read_only")));
    QVERIFY(!page.filling);
}

void tst_page_users::set_up_lists()
{
    bw_page_users page(nullptr, page_text(), QString());
    QSignalSpy pulses(&page, &bw_page_users::text_pulse);
    log_on(page, 3);
    QCOMPARE(page.user_list.size(), 7);
    QCOMPARE(page.user_index(QStringLiteral("u-5")), 4);
    // A manager sees the groups and accounts of their own account only; special accounts first.
    QCOMPARE(combo_count(page.find_user_group), 3);
    QCOMPARE(combo_count(page.find_accounts), 1);
    QCOMPARE(page.account_names.value(QStringLiteral("ac-1")), QStringLiteral("Alpha"));
    QCOMPARE(combo_count(page.find_linked_content), 2);
    QCOMPARE(pulses.count(), 0);

    QStringList many;
    for (int i = 0; i < 1001; ++i)
        many.append(user(QStringLiteral("m-%1").arg(i), 1, "A", "B", QStringLiteral("m%1").arg(i)));
    log_on(page, 5, QString(), QString(), many);
    QCOMPARE(pulses.count(), 1);
    QCOMPARE(combo_count(page.find_accounts), 3);
    QCOMPARE(page.find_accounts.combo_box->itemText(0), QStringLiteral(" Zed"));
    QCOMPARE(page.account_names.value(QStringLiteral("ac-3")), QStringLiteral("Zed"));
}

void tst_page_users::titles_follow_each_server()
{
    const QString text = QStringLiteral("<find_user_type_all_label>Any __user_title__</find_user_type_all_label>");
    bw_page_users page(nullptr, page_text() + text, QString());
    log_on(page, 5);
    QCOMPARE(page.find_user_type.combo_box->itemText(0), QStringLiteral("Any type"));
    bw_page_users bare(nullptr, text, QString());
    log_on(bare, 5);
    QCOMPARE(bare.page_spec.get_tag(QStringLiteral("find_user_type_all_label")), QStringLiteral("Any Candidate"));
    bare.set_up_for_user(QStringLiteral("<user_title>Learner</user_title>"), 5, QString(), users.get(), nullptr,
                         nullptr, nullptr);
    QCOMPARE(bare.page_spec.get_tag(QStringLiteral("find_user_type_all_label")), QStringLiteral("Any Learner"));
}

void tst_page_users::find_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("everyone an owner may see") << 5 << "" << "" << QStringList{"u-1", "u-2", "u-3", "u-4", "u-5", "u-6", "u-7"};
    QTest::newRow("a tutor sees candidates") << 2 << "" << "" << QStringList{"u-2", "u-3", "u-7"};
    QTest::newRow("a manager sees up to managers") << 3 << "" << "" << QStringList{"u-2", "u-3", "u-4", "u-5", "u-7"};
    QTest::newRow("last name any case") << 5 << "last" << "CARV" << QStringList{"u-2", "u-4"};
    QTest::newRow("first name") << 5 << "first" << "  del " << QStringList{"u-4"};
    QTest::newRow("username part") << 5 << "username" << "carver" << QStringList{"u-2", "u-4"};
    QTest::newRow("comma usernames exact") << 5 << "username" << "bcarver,,fgale,carver" << QStringList{"u-2", "u-6"};
    QTest::newRow("student number") << 5 << "student" << "s1" << QStringList{"u-2"};
    QTest::newRow("any text") << 5 << "any" << "dunmore" << QStringList{"u-3"};
    QTest::newRow("group") << 5 << "group" << "ug-1" << QStringList{"u-2"};
    QTest::newRow("no group") << 5 << "group" << "bw_no_user_group" << QStringList{"u-1", "u-3", "u-4", "u-5", "u-6", "u-7"};
    QTest::newRow("account") << 5 << "account" << "ac-2" << QStringList{"u-7"};
    QTest::newRow("linked content") << 5 << "linked" << "c-1" << QStringList{"u-3"};
    QTest::newRow("status inactive") << 5 << "status" << "0" << QStringList{"u-7"};
    QTest::newRow("type tutor") << 5 << "type" << "2" << QStringList{"u-4"};
}

void tst_page_users::find()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);

    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, type);
    const QHash<QString, bw_form_control*> lines = {{"first", &page.find_first_name},
                                                     {"last", &page.find_last_name},
                                                     {"username", &page.find_username},
                                                     {"student", &page.find_student_number},
                                                     {"any", &page.find_any_text}};
    const QHash<QString, bw_form_control*> combos = {{"group", &page.find_user_group},
                                                      {"account", &page.find_accounts},
                                                      {"linked", &page.find_linked_content},
                                                      {"status", &page.find_status},
                                                      {"type", &page.find_user_type}};
    if (lines.contains(field))
        lines.value(field)->line_edit->setText(value);
    if (combos.contains(field))
    {
        QComboBox* combo = combos.value(field)->combo_box;
        const int index = combo->findData(value);
        QVERIFY2(index >= 0, qPrintable(value));
        combo->setCurrentIndex(index);
    }
    if (field != QLatin1String("account") && page.find_accounts.combo_box)
        page.find_accounts.combo_box->setCurrentIndex(-1);
    page.find_users_slot();
    QCOMPARE(found_ids(page), expected);
}

void tst_page_users::any_text_leaves_out_the_password()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.find_any_text.line_edit->setText(QStringLiteral("secretword"));
    page.find_users_slot();
    QCOMPARE(page.found_table->rowCount(), 0);
    page.find_any_text.line_edit->clear();
    page.find_users_slot();
    for (int row = 0; row < page.found_table->rowCount(); ++row)
        QCOMPARE(page.found_table->item(row, 5)->text(), QStringLiteral("****"));
    // The logged-on user's own row is locked.
    for (int row = 0; row < page.found_table->rowCount(); ++row)
    {
        if (page.found_table->item(row, 0)->text() == QLatin1String("u-1"))
            QCOMPARE(page.found_table->item(row, 2)->flags(), Qt::NoItemFlags);
    }
}

void tst_page_users::find_limit()
{
    QStringList many;
    for (int i = 0; i < 450; ++i)
        many.append(user(QStringLiteral("m-%1").arg(i), 1, "A", "B", QStringLiteral("m%1").arg(i)));
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5, QString(), QString(), many);
    QCOMPARE(page.user_list.size(), 450);
    QCOMPARE(page.user_list.at(420).bwid, QStringLiteral("m-420"));
    QCOMPARE(page.found_number_label->text(), QStringLiteral("Found: 450"));
    QCOMPARE(page.found_table->rowCount(), 300);
    QCOMPARE(page.found_number_label->text(), QStringLiteral("Found: 450"));
}

void tst_page_users::clear_page_empties_lists()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.find_advanced_detail = 4;
    page.apply_find_detail_level();
    QVERIFY(!page.found_table->isColumnHidden(1));
    page.clear_page();
    QVERIFY(page.user_list.isEmpty());
    QVERIFY(page.content_list.isEmpty());
    QVERIFY(page.type_titles.isEmpty());
    QCOMPARE(page.user_index(QStringLiteral("u-2")), -1);
    QCOMPARE(page.max_find_detail, 1);
    QCOMPARE(page.find_advanced_detail, 0);
    QVERIFY(page.read_only);
    QVERIFY(page.found_table->isColumnHidden(1));
    QVERIFY(page.tab_widget->isTabEnabled(2));
}

QTEST_MAIN(tst_page_users)
#include "tst_page_users.moc"
