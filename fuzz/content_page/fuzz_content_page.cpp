// A set-up content page fed pushed changes and replies from outside.
//
// Input: a mode byte, then parts separated by NUL bytes.
// Mode bit 0 clear: update_data; the parts alternate a type index byte (into
// the table types below, the last one unknown) and the change text; a part
// count that is odd leaves the lists unequal. Mode bit 0 set:
// data_available_slot; the first part's first byte picks the reply type, the
// rest of the input is the data. Bit 1 runs a find afterwards, bit 2 shows
// the first listed item first, bit 3 groups the found table by course.

#include "bw_page_content.h"
#include "bw_table.h"
#include "fuzz_page_prelude.h"

#include <QParallelAnimationGroup>

#include <cstdint>

namespace
{
const char* const types[] = {"content_records", "accounts", "usergroups", "content_edit", "settings", "users"};
const char* const replies[] = {"change_history_data", "new_content_feedback", "new_preview_feedback",
                               "new_version_feedback", "content_download", "report_file", "upload_complete", "other"};

struct page_fixture : fuzz_page_fixture
{
    std::unique_ptr<bw_table> content, edit, groups, accounts;
    std::unique_ptr<bw_page_content> page;

    void set_up()
    {
        page = std::make_unique<bw_page_content>(
            nullptr,
            QStringLiteral("<content_spec>") + fuzz_installed_tag(QStringLiteral("content_spec"))
                + QStringLiteral("</content_spec><application_title>Editor</application_title>"),
            QString());
        table(content, "content_records",
              {"<bwid>c-1</bwid><name>Course</name><c_type>0</c_type><status>1</status><account_id><a>ac-1</a></account_id>"
               "<linked_content><c>c-2</c></linked_content>",
               "<bwid>c-2</bwid><name>Exam</name><c_type>1</c_type><status>1</status><account_id><a>ac-1</a></account_id>",
               "<bwid>c-3</bwid><name>Shared</name><c_type>2</c_type><account_id><a>ac-1</a><a>ac-2</a></account_id>"});
        table(edit, "content_edit", {});
        table(groups, "usergroups", {"<bwid>ug-1</bwid><name>G</name><status>1</status><account_id><a>ac-1</a></account_id>"});
        table(accounts, "accounts", {"<bwid>ac-1</bwid><name>A</name>", "<bwid>ac-2</bwid><name>B</name>"});
        page->set_up_for_user(QStringLiteral("<user_title>C</user_title>"), 3,
                              QStringLiteral("<account_id>ac-1</account_id>"), content.get(), edit.get(), groups.get(),
                              accounts.get());
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char name[] = "fuzz_content_page";
    fuzz_page_input input;
    page_fixture* fixture = fuzz_page_run<page_fixture>(name, data, size, input);
    if (!fixture)
        return 0;
    bw_page_content& page = *fixture->page;
    const uint8_t mode = input.mode;
    const QList<QByteArray>& parts = input.parts;

    if (mode & 4)
        page.view_button_slot(QStringLiteral("c-2"));
    if (page.find_sort_by_course.check_box)
        page.find_sort_by_course.check_box->setChecked(mode & 8);

    if (!(mode & 1))
    {
        QStringList type_list;
        QStringList data_list;
        fuzz_split_pushed_changes(parts, types, int(sizeof(types) / sizeof(types[0])), type_list, data_list);
        page.update_data(type_list, data_list);
    }
    else
    {
        const int type = parts.first().isEmpty() ? 0 : uint8_t(parts.first().at(0)) % 8;
        page.data_available_slot(QString::fromLatin1(replies[type]),
                                 QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, int(size - 1)));
    }
    if (mode & 2)
        page.find_content_slot();
    // No event loop runs here: a started report animation would still be running
    // when the static page goes at exit, after Qt's own animation tables.
    if (page.results_animation_group)
        page.results_animation_group->stop();
    return 0;
}
