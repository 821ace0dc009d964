// The settings tabs of a content editor fed a content record from outside:
// its test settings, rules, categories, colours and the category tick boxes.
//
// Input: a mode byte, then the record text. Mode bit 0 shows it as an old
// version (read-only), bit 1 as a read-only user, bit 2 clicks every column of
// the first rows of both tables and ticks each category box afterwards.

#include "bw_check_box.h"
#include "bw_edit.h"
#include "bw_table_widget.h"

#include <QApplication>
#include <QTableWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

struct editor_fixture
{
    std::unique_ptr<bw_edit> editor;
    int runs = 0;

    void set_up()
    {
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        editor = std::make_unique<bw_edit>(nullptr, spec.get_tag(QStringLiteral("content_spec")), QString());
        editor->set_editable(true);
        editor->user_type = 5;
        editor->database_settings.data =
            QStringLiteral("<colour_1><value>ff0000</value></colour_1><colour_2><value>zzzzzz</value></colour_2>");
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
    static editor_fixture fixture;
    if (!fixture.editor || ++fixture.runs % 200 == 0)
        fixture.set_up();
    if (size < 1)
        return 0;
    bw_edit& editor = *fixture.editor;
    const uint8_t mode = data[0];
    const QString record = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, int(size - 1));

    editor.content_record.data = record;
    editor.content_id = QStringLiteral("c-1");
    editor.user_read_only = (mode & 2) != 0;
    editor.read_only = (mode & 1) != 0;
    editor.display_test_settings(record);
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
