// A set-up user groups page fed pushed (type, change) pairs and replies:
// nothing crashes, the filling flag comes back as it was, every listed bwid
// finds its own entry, and the found table never passes the search limit.
//
// Input: a mode byte, then parts separated by NUL bytes alternating a type
// index byte (into the types below) and the text; an odd part count leaves
// the lists unequal. The two reply types go to data_available_slot, the
// others to update_data together. Mode bit 0 sets the filling flag before the
// call (a push inside a save question), bit 1 shows a group first, bit 2 runs
// a find afterwards.

#include "bw_page_user_groups.h"
#include "bw_table.h"
#include "fuzz_page_prelude.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
const char* const types[] = {"usergroups",       "accounts",     "content_records", "new_user_groups_feedback",
                             "change_history_data", "settings", "other"};

struct page_fixture : fuzz_page_fixture
{
    std::unique_ptr<bw_table> accounts, groups, content;
    std::unique_ptr<bw_page_user_groups> page;

    void set_up()
    {
        page.reset();
        page = std::make_unique<bw_page_user_groups>(
            nullptr,
            fuzz_installed_tag(QStringLiteral("user_groups_spec")) + QStringLiteral("<application_title>E</application_title>"),
            QStringLiteral("<user_groups_dl><find_advanced_detail>3</find_advanced_detail></user_groups_dl>"));
        table(accounts, "accounts",
              {"<bwid>ac-1</bwid><name>A</name>", "<bwid>any_account</bwid><name>Any</name><special>1</special>"});
        table(groups, "usergroups",
              {"<bwid>ug-1</bwid><name>G</name><status>1</status><account_id><a>ac-1</a></account_id>"
               "<linked_content><c>c-1</c></linked_content>",
               "<bwid>ug-2</bwid><name>H</name><account_id><a>ac-1</a><a>any_account</a></account_id>",
               "<bwid>ug-1</bwid><name>Twin</name>"});
        table(content, "content_records",
              {"<bwid>c-1</bwid><name>E</name><account_id><a>ac-1</a></account_id>"
               "<candidate_access><available>see_usergroup_membership</available></candidate_access>"});
        page->set_up_for_user(QStringLiteral("<number_of_users_to_return_in_a_search>3</number_of_users_to_return_in_a_search>"),
                              5, QStringLiteral("<bwid>u-1</bwid><account_id>ac-1</account_id>"), accounts.get(),
                              groups.get(), content.get());
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_user_groups_page";
    fuzz_page_input input;
    page_fixture* fixture = fuzz_page_run<page_fixture>(name, data, size, input);
    if (!fixture)
        return 0;
    bw_page_user_groups& page = *fixture->page;
    const uint8_t mode = input.mode;
    const QList<QByteArray>& parts = input.parts;

    if (mode & 2)
        page.view_button_slot(QStringLiteral("ug-1"));
    feed_pushed_changes(page, parts, types, int(sizeof(types) / sizeof(types[0])),
                        {"new_user_groups_feedback", "change_history_data"}, (mode & 1) != 0);
    check_bwid_index(page.group_list, [&page](const QString& bwid) { return page.group_index(bwid); });
    if (mode & 4)
        page.find_user_groups_slot();
    if (page.found_table->rowCount() > 3)
        std::abort();
    return 0;
}
