// A set-up users page fed pushed (type, change) pairs: nothing crashes, the
// filling flag comes back as it was, and the bwid index names the first list
// entry of every bwid.
//
// Input: a mode byte, then parts separated by NUL bytes alternating a type
// index byte (into the table types below, the last one unknown) and the change
// text; an odd part count leaves the lists unequal. Mode bit 0 sets the
// filling flag before the call (a push inside a save question), bit 1 shows a
// user first, bit 2 runs a find afterwards.

#include "bw_page_users.h"
#include "bw_table.h"
#include "fuzz_page_prelude.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
const char* const types[] = {"users", "accounts", "usergroups", "content_records", "settings", "other"};

struct page_fixture : fuzz_page_fixture
{
    std::unique_ptr<bw_table> users, accounts, groups, content;
    std::unique_ptr<bw_page_users> page;

    void set_up()
    {
        page.reset();
        page = std::make_unique<bw_page_users>(
            nullptr, fuzz_installed_tag(QStringLiteral("user_spec")) + QStringLiteral("<application_title>E</application_title>"),
            QString());
        table(users, "users",
              {"<bwid>u-1</bwid><user_type>5</user_type><first_name>A</first_name><username>own</username>",
               "<bwid>u-2</bwid><user_type>1</user_type><status>1</status><first_name>B</first_name><last_name>C</last_name>"
               "<username>bc</username><account_id>ac-1</account_id><user_groups><g>ug-1</g></user_groups>",
               "<bwid>u-3</bwid><user_type>2</user_type><first_name>D</first_name><username>dd</username>",
               "<bwid>u-2</bwid><user_type>1</user_type><first_name>Twin</first_name>"});
        table(accounts, "accounts", {"<bwid>ac-1</bwid><name>A</name>"});
        table(groups, "usergroups", {"<bwid>ug-1</bwid><name>G</name><account_id><a>ac-1</a></account_id>"});
        table(content, "content_records",
              {"<bwid>c-1</bwid><name>E</name><c_type>1</c_type><account_id><a>ac-1</a></account_id>"
               "<candidate_access><available>see_individual_membership</available></candidate_access>"});
        page->set_up_for_user(QStringLiteral("<user_title>C</user_title><tutor_title>T</tutor_title>"), 5,
                              QStringLiteral("<bwid>u-1</bwid>"), users.get(), accounts.get(), groups.get(),
                              content.get());
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_users_page";
    fuzz_page_input input;
    page_fixture* fixture = fuzz_page_run<page_fixture>(name, data, size, input);
    if (!fixture)
        return 0;
    bw_page_users& page = *fixture->page;
    const uint8_t mode = input.mode;
    const QList<QByteArray>& parts = input.parts;

    if (mode & 2)
    {
        page.shown_record.data = fixture->users->get_record_at(1);
        page.current_index = 1;
    }
    feed_pushed_changes(page, parts, types, int(sizeof(types) / sizeof(types[0])), {}, (mode & 1) != 0);
    for (int i = 0; i < page.user_list.size(); ++i)
    {
        const QString& bwid = page.user_list.at(i).bwid;
        if (bwid.isEmpty())
            continue;
        const int first = page.user_index(bwid);
        if (first < 0 || first > i || page.user_list.at(first).bwid != bwid)
            std::abort();
    }
    if (mode & 4)
        page.find_users_slot();
    page.shown_record.data.clear();
    page.current_index = -1;
    return 0;
}
