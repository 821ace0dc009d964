// The settings tabs of a content editor fed a content record from outside:
// its test settings, rules, categories, colours and the category tick boxes.
// Nothing crashes or hangs and no table fills more rows than it has.
//
// Input: a mode byte, then the record text. Mode bit 0 shows it as an old
// version (read-only), bit 1 as a read-only user, bit 2 clicks every column of
// the first rows of both tables and ticks each category box afterwards.

#include "bw_check_box.h"
#include "bw_edit.h"
#include "bw_screen_tree.h"
#include "bw_table.h"
#include "bw_table_widget.h"
#include "bw_time_scale.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

QString screen(int n)
{
    return QStringLiteral("<bwid>s-%1</bwid><content_id>c-1</content_id><status>1</status><screen_id>00%1"
                          "</screen_id><object_list></object_list>")
        .arg(n);
}

struct editor_fixture
{
    QTemporaryDir folder;
    std::unique_ptr<bw_table> table;
    std::unique_ptr<bw_edit> editor;

    // Screens go as the editor lets them go: disposed, then deleted later.
    void tear_down()
    {
        if (editor)
        {
            editor->display_versions_and_screens(QStringLiteral("<bwid>c-0</bwid><c_type>1</c_type>"));
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 20)
            {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        editor.reset();
    }

    void set_up()
    {
        tear_down();
        table.reset();
        QDir(folder.path() + QStringLiteral("/content_edit")).removeRecursively();
        QDir().mkpath(folder.path() + QStringLiteral("/content_edit"));
        table = std::make_unique<bw_table>(nullptr, folder.path() + QStringLiteral("/content_edit/"), 100,
                                           QStringLiteral("screen"), encryption_plain, true);
        for (int n = 1; n <= 3; ++n)
            table->write_record(screen(n));
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        editor = std::make_unique<bw_edit>(nullptr, spec.get_tag(QStringLiteral("content_spec")), QString());
        editor->set_editable(true);
        editor->set_up_for_user(5, QStringLiteral("<edit_rs><read_only>0</read_only></edit_rs>"),
                                QStringLiteral("<colour_1><value>ff0000</value></colour_1>"
                                               "<colour_2><value>zzzzzz</value></colour_2>"),
                                table.get(), {QStringLiteral("bw_special_template"), QStringLiteral("c-1")});
        editor->display_versions_and_screens(
            QStringLiteral("<bwid>c-1</bwid><name>F</name><c_type>1</c_type><cuid>f</cuid>"
                           "<screen_list>s-1,s-2,s-3</screen_list>"));
    }
};

// No table may fill more rows than it has.
void check_rows(QTableWidget* table)
{
    if (table && table->rowCount() > 100)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_edit_settings";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    // A fresh editor per input, taken down before returning: what it leaves
    // to be deleted later needs Qt's own statics, which are gone by the time
    // statics of ours would be destroyed at exit.
    static editor_fixture fixture;
    if (size < 1)
        return 0;
    bw_time_scale::set_factor(0.01);
    fixture.set_up();
    bw_edit& editor = *fixture.editor;
    const uint8_t mode = data[0];
    const QString record = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, int(size - 1));

    editor.content_record.data = record;
    editor.user_read_only = (mode & 2) != 0;
    editor.read_only = (mode & 1) != 0;
    editor.display_test_settings(record);
    if (editor.tree && editor.tree->topLevelItem(0) && editor.tree->topLevelItem(0)->childCount() > 0)
        editor.tree->setCurrentItem(editor.tree->topLevelItem(0)->child(0));
    editor.show_confirmed_change(QStringLiteral("bwcats.cat_list"));
    editor.show_confirmed_change(QStringLiteral("pass_rules"));
    editor.show_confirmed_change(QStringLiteral("options_and_buttons.forward_only"));
    editor.update_categories();
    check_rows(editor.results_rules_table);
    check_rows(editor.categories_table);
    if (mode & 4)
    {
        editor.updating = false;
        for (QTableWidget* table : {static_cast<QTableWidget*>(editor.results_rules_table.data()),
                                    static_cast<QTableWidget*>(editor.categories_table.data())})
            if (table)
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < table->columnCount(); ++column)
                        emit table->cellClicked(row, column);
        editor.read_rule_order();
        editor.read_category_order();
        for (const QPointer<bw_check_box>& box : editor.category_tick_boxes)
            if (box)
                box->click();
        editor.remove_all_cell_widgets();
    }
    fixture.tear_down();
    return 0;
}
