// The settings tabs of a content editor fed a content record from outside:
// its test settings, rules, categories, colours and the category tick boxes.
// Nothing crashes or hangs and no table fills more rows than it has.
//
// Input: a mode byte, then the record text. Mode bit 0 shows it as an old
// version (read-only), bit 1 as a read-only user, bit 2 clicks every column of
// the first rows of both tables and ticks each category box afterwards.

#include "bw_check_box.h"
#include "bw_edit.h"
#include "fuzz_editor_fixture.h"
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
    static fuzz_editor_fixture fixture;
    if (size < 1)
        return 0;
    bw_time_scale::set_factor(0.01);
    fixture.set_up(screen, QStringLiteral("s-1,s-2,s-3"),
                   QStringLiteral("<colour_1><value>ff0000</value></colour_1>"
                                     "<colour_2><value>zzzzzz</value></colour_2>"));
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
