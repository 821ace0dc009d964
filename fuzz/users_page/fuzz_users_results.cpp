// A fresh users page showing a user, fed result replies, change replies, live
// data and clicks on panel links: nothing crashes, every panel names a stored
// result of its own ruid (or none), every stored result belongs to the shown
// user, and the filling flag comes back clear.
//
// Input: a mode byte, then parts separated by 0xFF bytes (never in UTF-8 text,
// and unlike NUL free to be a kind), each a kind byte and a text. Kinds: 0
// "individual_results", 1 "db_amend_result", 2 "db_cancel_resurrect_result", 3 live data of the shown user, 4 a panel's
// name link, 5 the amend form's link, 6 the cancel and restore forms' links,
// 7 an amend send, 8 a cancel or restore send, 9 the type filter (text as
// index), any other kind live data for another user. Mode bit 0 shows the
// logged-on user's own results, bit 1 opens the first panel after each reply.

#include "bw_page_users.h"
#include "bw_table.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
struct tables
{
    QTemporaryDir folder;
    std::unique_ptr<bw_table> users, accounts, groups, content;

    std::unique_ptr<bw_table> make(const QString& name, const QStringList& records)
    {
        QDir().mkpath(folder.path() + "/" + name);
        auto t = std::make_unique<bw_table>(nullptr, folder.path() + "/" + name + "/", 100, name.left(2),
                                            encryption_plain, false);
        for (const QString& r : records)
            t->write_record(r);
        return t;
    }

    tables()
    {
        const QString levels = QStringLiteral(
            "<pass_category><level_0><result_description>No</result_description><colour>1</colour></level_0>"
            "<level_1><result_description>Yes</result_description><colour>0</colour></level_1></pass_category>");
        users = make("users", {"<bwid>u-1</bwid><user_type>5</user_type><first_name>A</first_name><username>own</username>"
                               "<account_id>ac-1</account_id>",
                               "<bwid>u-2</bwid><user_type>1</user_type><status>1</status><first_name>B</first_name>"
                               "<username>bc</username><account_id>ac-1</account_id><user_groups><g>ug-1</g></user_groups>"
                               "<linked_content><c>e-1</c></linked_content>"});
        accounts = make("accounts", {"<bwid>ac-1</bwid><name>A</name><id_number>77</id_number>"});
        groups = make("usergroups", {"<bwid>ug-1</bwid><name>G</name><account_id><a>ac-1</a></account_id>"});
        content = make("content_records",
                       {"<bwid>k-1</bwid><name>K</name><c_type>0</c_type><status>1</status><account_id><a>ac-1</a>"
                        "</account_id><linked_content><c>e-1</c><c>e-2</c></linked_content>",
                        "<bwid>e-1</bwid><name>E</name><c_type>1</c_type><status>1</status><account_id><a>ac-1</a></account_id>"
                        "<candidate_access><available>see_individual_membership</available><external_amend>1</external_amend>"
                        "<external_amend_call>x?__percent__&amp;__outcome__</external_amend_call></candidate_access>"
                            + levels,
                        "<bwid>e-2</bwid><name>F</name><c_type>2</c_type><status>1</status><account_id><a>any_account</a>"
                        "</account_id><candidate_access><view_result>no</view_result></candidate_access>"
                            + levels});
    }
};

const char* const reply_types[] = {"individual_results", "db_amend_result", "db_cancel_resurrect_result"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_users_results";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static tables t;
    static const QString spec_text = [] {
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        return spec.get_tag(QStringLiteral("user_spec")) + QStringLiteral("<application_title>E</application_title>");
    }();
    if (size < 1)
        return 0;
    const int mode = data[0];

    bw_page_users page(nullptr, spec_text, QString());
    page.set_up_for_user(QStringLiteral("<user_title>C</user_title><date_format_long_day>dd.MM.yyyy hh:mm</date_format_long_day>"
                                        "<colour_0><value>00aa00</value><label>green</label></colour_0>"
                                        "<colour_1><value>aa0000</value><label>grey</label></colour_1>"),
                         5, QStringLiteral("<bwid>u-1</bwid><account_id>ac-1</account_id>"), t.users.get(),
                         t.accounts.get(), t.groups.get(), t.content.get());
    const QString shown = (mode & 1) ? QStringLiteral("u-1") : QStringLiteral("u-2");
    page.view_button_slot(shown);

    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size) - 1);
    for (const QByteArray& part : bytes.split('\xff'))
    {
        if (part.isEmpty())
            continue;
        const int kind = static_cast<unsigned char>(part.at(0));
        const QString text = QString::fromUtf8(part.mid(1));
        if (kind <= 2)
            page.data_available_slot(QLatin1String(reply_types[kind]), text);
        else if (kind == 3)
            page.live_user_info_slot(shown, text);
        else if (kind == 4)
            page.individual_result_expand(text);
        else if (kind == 5)
            page.individual_result_amend_expand(text);
        else if (kind == 6)
        {
            page.individual_result_cancel_expand(text);
            page.individual_result_resurrect_expand(text);
        }
        else if (kind == 7)
            page.individual_result_amend(text);
        else if (kind == 8)
            page.individual_result_cancel_resurrect(text);
        else if (kind == 9)
        {
            if (!page.results_filters.isEmpty() && page.results_filters.at(0).combo_box)
                page.results_filters.at(0).combo_box->setCurrentIndex(text.toInt() % 4 - 1);
        }
        else
            page.live_user_info_slot(QStringLiteral("u-9"), text);
        if ((mode & 2) && !page.result_panels.isEmpty())
            page.individual_result_expand(QStringLiteral("0"));

        if (page.filling)
            std::abort();
        for (const result_entry& entry : page.result_list)
        {
            if (entry.bwid != shown)
                std::abort();
        }
        for (const result_panel& panel : page.result_panels)
        {
            if (panel.index >= page.result_list.size())
                std::abort();
            if (panel.index >= 0 && page.result_list.at(panel.index).ruid != panel.ruid)
                std::abort();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
