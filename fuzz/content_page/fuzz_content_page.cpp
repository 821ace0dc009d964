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

#include <QApplication>
#include <QDir>
#include <QParallelAnimationGroup>
#include <QTemporaryDir>

#include <cstdint>

namespace
{
const char* const types[] = {"content_records", "accounts", "usergroups", "content_edit", "settings", "users"};
const char* const replies[] = {"change_history_data", "new_content_feedback", "new_preview_feedback",
                               "new_version_feedback", "content_download", "report_file", "upload_complete", "other"};

struct page_fixture
{
    QTemporaryDir folder;
    std::unique_ptr<bw_table> content, edit, groups, accounts;
    std::unique_ptr<bw_page_content> page;
    int runs = 0;

    bw_table* table(std::unique_ptr<bw_table>& t, const QString& name, const QStringList& records)
    {
        QDir().mkpath(folder.path() + "/" + name);
        t = std::make_unique<bw_table>(nullptr, folder.path() + "/" + name + "/", 100, name.left(2), encryption_plain,
                                       false);
        for (const QString& r : records)
            t->write_record(r);
        return t.get();
    }

    void set_up()
    {
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        page = std::make_unique<bw_page_content>(
            nullptr,
            QStringLiteral("<content_spec>") + spec.get_tag(QStringLiteral("content_spec"))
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
    static int argc = 1;
    static char name[] = "fuzz_content_page";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static page_fixture fixture;
    if (!fixture.page || ++fixture.runs % 200 == 0)
        fixture.set_up();
    if (size < 1)
        return 0;
    bw_page_content& page = *fixture.page;
    const uint8_t mode = data[0];
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data) + 1, int(size - 1)).split('\0');

    if (mode & 4)
        page.view_button_slot(QStringLiteral("c-2"));
    if (page.find_sort_by_course.check_box)
        page.find_sort_by_course.check_box->setChecked(mode & 8);

    if (!(mode & 1))
    {
        QStringList type_list;
        QStringList data_list;
        for (int i = 0; i < parts.size(); ++i)
        {
            if (i % 2 == 0)
                type_list.append(QString::fromLatin1(types[parts.at(i).isEmpty() ? 0 : uint8_t(parts.at(i).at(0)) % 6]));
            else
                data_list.append(QString::fromUtf8(parts.at(i)));
        }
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
