// A set-up user's own page fed (type, data) replies: nothing crashes, the row
// lists keep one row per key within their caps, the banned list holds each
// address once, and the page can be rebuilt and cleared afterwards.
//
// Input: a mode byte (bits 0-2 the user type, 0 to 5; bit 3 read-only; bit 4
// the account id "ac-1"), then parts separated by NUL bytes alternating a type
// index byte (into the types below, the last one unknown) and the reply text.

#include "bw_page_me.h"

#include <QApplication>
#include <QSet>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
const char* const types[] = {"live_result_info", "live_result_summary_update", "db_user_pause",  "db_force_pause",
                             "db_force_finish",  "db_user_log_on",             "db_user_log_off", "status_information",
                             "report_file"};

const char* const spec_text =
    "<exam_status_list>Not started|Running|Paused|Finished|Abandoned</exam_status_list>"
    "<logged_on_list>Logged off|Logged on</logged_on_list><platform_list>A,B</platform_list>"
    "<agent_list>C,D</agent_list><live_heading>__results_number__</live_heading>"
    "<paused_heading>__results_number__</paused_heading><user_list_heading>__users_number__</user_list_heading>"
    "<user_list_heading_guests>__guests_number__</user_list_heading_guests>"
    "<status_heading>__errors_number__ __banned_number__ __status_message__</status_heading>"
    "<user_headings_list>a,b,c,d,e,f</user_headings_list><server_headings_list>a,b,c,d,e,f,g</server_headings_list>";

const char* const settings_text =
    "<date_format_long_no_day>d MMM yyyy hh:mm</date_format_long_no_day><date_format_time_only>hh:mm"
    "</date_format_time_only><show_live_button>2</show_live_button><show_status_button>2</show_status_button>"
    "<db_type>1</db_type><can_force_finish>3</can_force_finish>";

class fuzz_page : public bw_page_me
{
public:
    using bw_page_me::bw_page_me;

    void check() const
    {
        for (const QList<live_row>* rows : {&live_rows, &paused_rows})
        {
            QSet<QString> keys;
            int with_widgets = 0;
            for (const live_row& row : *rows)
            {
                if (keys.contains(row.bwid))
                    std::abort();
                keys.insert(row.bwid);
                with_widgets += row.has_widgets ? 1 : 0;
            }
            if (with_widgets > 200)
                std::abort();
        }
        QSet<QString> users;
        for (const user_row& row : user_rows)
        {
            if (row.bwid.isEmpty() || users.contains(row.bwid))
                std::abort();
            users.insert(row.bwid);
        }
        if (user_rows.size() > 200 || server_rows.size() > 60)
            std::abort();
        QSet<QString> addresses;
        for (const banned_entry& entry : banned_list)
        {
            if (addresses.contains(entry.ip))
                std::abort();
            addresses.insert(entry.ip);
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_page_me";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    if (size < 1)
        return 0;

    // A fresh page per input: rows and modes never carry over.
    auto page = std::make_unique<fuzz_page>(nullptr, QLatin1String(spec_text));
    page->user_type = qMin(5, data[0] & 7);
    page->read_only = (data[0] & 8) != 0;
    if (data[0] & 16)
        page->user_account_id = QStringLiteral("ac-1");
    page->user_bwid = QStringLiteral("u-me");
    page->connection_address = QStringLiteral("127.0.0.1");
    page->service_name = QStringLiteral("exams");
    page->page_list = QStringList{QStringLiteral("page_users")};
    page->set_up_for_user(QLatin1String(settings_text));
    page->display_page();

    const QByteArray input(reinterpret_cast<const char*>(data) + 1, int(size) - 1);
    const QList<QByteArray> parts = input.split('\0');
    for (int i = 0; i + 1 < parts.size(); i += 2)
    {
        const int index = parts.at(i).isEmpty() ? 0 : quint8(parts.at(i).at(0)) % int(std::size(types));
        page->data_available_slot(QLatin1String(types[index]), QString::fromUtf8(parts.at(i + 1)));
        page->check();
    }
    page->get_live_user_info_slot(QStringLiteral("p-1"));
    page->expand_contract_result(QStringLiteral("p-1"), 0);
    page->display_page();
    page->check();
    page->clear_page();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
