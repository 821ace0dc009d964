// A set-up accounts page fed pushed (type, change) pairs and replies: nothing
// crashes, the filling flag comes back as it was, every listed bwid finds its
// own entry, and the found table never passes the search limit.
//
// Input: a mode byte, then parts separated by NUL bytes alternating a type
// index byte (into the types below) and the text; an odd part count leaves
// the lists unequal. The two reply types go to data_available_slot, the
// others to update_data together. Mode bit 0 sets the filling flag before the
// call (a push inside a save question), bit 1 shows an account first (so that
// pushed logos and fav icons are drawn), bit 2 runs a find afterwards.

#include "bw_page_accounts.h"
#include "bw_table.h"
#include "fuzz_page_prelude.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
const char* const types[] = {"accounts", "new_accounts_feedback", "change_history_data", "usergroups", "other"};

struct page_fixture : fuzz_page_fixture
{
    std::unique_ptr<bw_table> accounts;
    std::unique_ptr<bw_page_accounts> page;

    void set_up()
    {
        page.reset();
        page = std::make_unique<bw_page_accounts>(
            nullptr, fuzz_installed_tag(QStringLiteral("accounts_spec")) + QStringLiteral("<application_title>E</application_title>"),
            QStringLiteral("<account_dl><find_advanced_detail>2</find_advanced_detail></account_dl>"));
        table(accounts, QStringLiteral("accounts"),
              {QStringLiteral("<bwid>ac-1</bwid><name>Alpha</name><status>1</status><expiry>20300101</expiry>"),
               QStringLiteral("<bwid>ac-2</bwid><name>Beta</name><status>0</status><number_of_users>3</number_of_users>"),
               QStringLiteral("<bwid>any_account</bwid><name>Any</name><special>1</special>"),
               QStringLiteral("<bwid>ac-1</bwid><name>Twin</name>")});
        page->set_up_for_user(
            QStringLiteral("<number_of_users_to_return_in_a_search>3</number_of_users_to_return_in_a_search>"), 5,
            QStringLiteral("<bwid>u-1</bwid><account_id>ac-1</account_id>"), accounts.get());
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_accounts_page";
    fuzz_page_input input;
    page_fixture* fixture = fuzz_page_run<page_fixture>(name, data, size, input);
    if (!fixture)
        return 0;
    bw_page_accounts& page = *fixture->page;
    const uint8_t mode = input.mode;
    const QList<QByteArray>& parts = input.parts;

    if (mode & 2)
        page.view_button_slot(QStringLiteral("ac-1"));
    feed_pushed_changes(page, parts, types, int(sizeof(types) / sizeof(types[0])),
                        {"new_accounts_feedback", "change_history_data"}, (mode & 1) != 0);
    check_bwid_index(page.account_list, [&page](const QString& bwid) { return page.account_index(bwid); });
    if (mode & 4)
        page.find_accounts_slot();
    if (page.found_table->rowCount() > 3)
        std::abort();
    return 0;
}
