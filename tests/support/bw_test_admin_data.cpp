/*
 * Fills a test server with fixed data for administration: settings, two exams, two results of one
 * person, live tests and three users who can log on. fill() is the entry that puts everything in
 * place, and the other functions build the tagged text it stores. Item defaults and the style are
 * taken from the installed exam's settings, not written out here. log_ons() lists the same three
 * users as plain text, so it has to be kept in step with fill().
 */
#include "bw_test_admin_data.h"

#include "bw_tag_record.h"
#include "bw_test_installed_exam.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "bw_test_server_live.h"
#include "bw_test_server_user_results.h"

#include <QDir>
#include <QFile>

namespace
{
// Dates, result colours and the live panels as a service sets them.
const char* const admin_settings =
    "<date_format_long_day>dd MMM yyyy hh:mm</date_format_long_day><date_format_short>dd/MM/yyyy</date_format_short>"
    "<date_format_long_no_day>d MMM yyyy hh:mm</date_format_long_no_day><date_format_time_only>hh:mm</date_format_time_only>"
    "<colour_0><label>grey</label><value>999999</value></colour_0>"
    "<colour_1><label>red</label><value>dd4444</value></colour_1>"
    "<colour_2><label>green</label><value>33aa55</value></colour_2>"
    "<results_display_show_cancelled_results>1</results_display_show_cancelled_results>"
    "<show_live_button>2</show_live_button><show_status_button>2</show_status_button>"
    "<db_type>1</db_type><can_force_finish>3</can_force_finish>\n";

// A style folder as a server sends it in its settings, for the editor to
// keep beside its data.
QString style_update(const QString& name, const QString& folder)
{
    // The folder's name comes first, then one bwf element for each file, in name order. Contents
    // travel as Base64, so that bytes of any kind fit inside tagged text. A file that does not
    // open is left out, and an empty folder still gives the name.
    QString text = QStringLiteral("<bw_folders>") + name + QStringLiteral("</bw_folders>");
    const QDir dir(folder);
    for (const QString& file_name : dir.entryList(QDir::Files, QDir::Name))
    {
        QFile file(dir.filePath(file_name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        text += QStringLiteral("<bwf><bw_fldr>") + name + QStringLiteral("</bw_fldr><bw_nme>") + file_name +
                QStringLiteral("</bw_nme><bw_fdata>") + QString::fromLatin1(file.readAll().toBase64()) +
                QStringLiteral("</bw_fdata></bwf>");
    }
    return QStringLiteral("<bw_update_style>") + text + QStringLiteral("</bw_update_style>");
}

// All four values go in through one arg() call, which replaces the markers in a single pass, so a
// "%1" inside a name would stay as it is.
QString details(const QString& bwid, const QString& first, const QString& last, const QString& account)
{
    return QStringLiteral("<bwid>%1</bwid><first_name>%2</first_name><last_name>%3</last_name><account_id>%4</account_id>")
        .arg(bwid, first, last, account);
}
} // namespace

QString bw_test_admin_data::new_item_settings()
{
    // The installed settings are only read; what is returned is a new text holding the chosen
    // tags.
    const bw_tag_record installed(bw_test_installed_exam::database_settings());
    QString text;
    for (const char* kind : {"exam", "survey", "lesson", "course", "message"})
    {
        // For "exam" this gives default_exam_content_record. The same key serves for the lookup
        // and for the tag written out, so the name stays as it was in the installed settings.
        const QString key = QStringLiteral("default_") + QLatin1String(kind) + QStringLiteral("_content_record");
        bw_tag_record record(installed.get_tag(key));
        if (record.is_empty())
            continue;
        // The item goes to the creating user's account, as a server's would.
        record.remove_tag(QStringLiteral("account_id"));
        text += QLatin1Char('<') + key + QLatin1Char('>') + record.data + QStringLiteral("</") + key + QLatin1Char('>');
    }
    const QString style = installed.get_tag(QStringLiteral("default_style"));
    // Copied unchanged, and a key without a value is left out, not sent as an empty tag.
    for (const char* key : {"results_tempate", "default_style"})
    {
        const QString value = installed.get_tag(QLatin1String(key));
        if (!value.isEmpty())
            text += QLatin1Char('<') + QLatin1String(key) + QLatin1Char('>') + value + QStringLiteral("</") +
                    QLatin1String(key) + QLatin1Char('>');
    }
    // The style's name labels its files in the update, so without a name no files are sent.
    if (!style.isEmpty())
        text += style_update(style, bw_test_installed_exam::style_folder());
    return text;
}

// The colour numbers 1 and 2 of the levels both have entries in admin_settings, red and green. The
// id comes from exam_bwid(), which result() also writes as its cid, and that ties the results to
// this exam.
QString bw_test_admin_data::exam()
{
    return QStringLiteral("<bwid>%1</bwid><name>Harbour pilot exam</name><c_type>1</c_type><status>1</status>"
                          "<account_id><a>ac-1</a></account_id><candidate_access><view_result>yes</view_result>"
                          "<available>see_all</available></candidate_access><pass_category>"
                          "<level_1><result_description>Not yet</result_description><colour>1</colour></level_1>"
                          "<level_2><result_description>Pass</result_description><colour>2</colour></level_2>"
                          "<level_3><result_description>Distinction</result_description><colour>2</colour></level_3>"
                          "</pass_category>")
        .arg(exam_bwid());
}

// Has the same three-level shape as exam(), but takes its level names from lender_levels(), which
// must hold at least three. It carries lend_settings and has no candidate_access.
QString bw_test_admin_data::lender()
{
    const QStringList levels = lender_levels();
    return QStringLiteral("<bwid>%1</bwid><name>Pilot standards exam</name><c_type>1</c_type><status>1</status>"
                          "<account_id><a>ac-1</a></account_id><lend_settings>1</lend_settings><pass_category>"
                          "<level_1><result_description>%2</result_description><colour>1</colour></level_1>"
                          "<level_2><result_description>%3</result_description><colour>2</colour></level_2>"
                          "<level_3><result_description>%4</result_description><colour>2</colour></level_3>"
                          "</pass_category>")
        .arg(lender_bwid(), levels.at(0), levels.at(1), levels.at(2));
}

// `percent` is in hundredths: 6400 is written as it is to percent_int and as 64 to percent_str and
// total. The division drops a remainder, so 6450 would also show 64.
QString bw_test_admin_data::result(const QString& ruid, int percent, int level, const QString& start)
{
    // The end is the start read as one number plus 4210, which is 42 minutes 10 seconds: 091500
    // becomes 095710. Nothing carries at 60, so a start needs minutes up to 17 and seconds up to
    // 49. Each arg() fills the lowest marker left, so the exam's id, marker 7, comes last although
    // it stands second in the text.
    return QStringLiteral("<ruid>%1</ruid><cid>%7</cid><percent_int>%2</percent_int><percent_str>%3</percent_str>"
                          "<pass_level>%4</pass_level><start_time>%5</start_time><end_time>%6</end_time>"
                          "<total>%3</total><max>100</max><min>0</min><duration>0:42:10</duration>")
        .arg(ruid)
        .arg(percent)
        .arg(percent / 100)
        .arg(level)
        .arg(start, QString::number(start.toLongLong() + 4210), exam_bwid());
}

void bw_test_admin_data::fill(bw_test_server& server)
{
    bw_test_database& db = server.database();
    bw_test_people::fill(db, people);
    // Appended, so the settings already in the database stay in front of these.
    db.settings += QLatin1String(admin_settings);
    db.settings += new_item_settings();
    db.set_record(QStringLiteral("content_records"), exam());
    db.set_record(QStringLiteral("content_records"), lender());

    auto& results = bw_test_server_user_results::of(server);
    // Both results belong to the first of the people filled in above: one at 64 percent on level
    // 2, one at 31 percent on level 1, so both a "Pass" and a "Not yet" of exam() occur.
    const QString person = bw_test_people::user_bwid(0);
    results.add_result(person, result(first_result(), 6400, 2, QStringLiteral("20261201091500")));
    results.add_result(person, result(second_result(), 3100, 1, QStringLiteral("20261208140000")));

    auto& live = bw_test_server_live::of(server);
    live.fill(running_tests, paused_tests, 8, 2);
    live.publish();

    // The three users share account ac-1 with both exams and differ in the number passed after the
    // password: 5, 4 and 2. The manager alone gets an extra edit_rs element, appended to the
    // common details.
    server.add_user(owner_name(), owner_password(), 5, details(QStringLiteral("u-owner"), QStringLiteral("Test"),
                                                               QStringLiteral("Owner"), QStringLiteral("ac-1")));
    server.add_user(manager_name(), manager_password(), 4,
                    details(QStringLiteral("u-manager"), QStringLiteral("Mara"), QStringLiteral("Keel"),
                            QStringLiteral("ac-1"))
                        + QStringLiteral("<edit_rs><global_edit>1</global_edit></edit_rs>"));
    server.add_user(tutor_name(), tutor_password(), 2, details(QStringLiteral("u-tutor"), QStringLiteral("Tobin"),
                                                               QStringLiteral("Reed"), QStringLiteral("ac-1")));
}

// One line for each user: name, password and number, parted by spaces. The numbers are written out
// again here, so a change to one in fill() must be made here too.
QString bw_test_admin_data::log_ons()
{
    return owner_name() + QLatin1Char(' ') + owner_password() + QStringLiteral(" 5\n") + manager_name() + QLatin1Char(' ')
           + manager_password() + QStringLiteral(" 4\n") + tutor_name() + QLatin1Char(' ') + tutor_password()
           + QStringLiteral(" 2\n");
}
