// The view tab's pass-category table: its in-cell editors and the changes they record.
#include "bw_page_content.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QTimer>

#include "bw_time_scale.h"

namespace
{
// Builds the record key for one setting of a pass level. Table rows count from 0 and levels from
// 1, so row 0 with "pass" gives "pass_category.level_1.pass". Reads and recorded changes both go
// through here, which keeps their keys the same.
QString level_key(int row, const char* suffix)
{
    return QStringLiteral("pass_category.level_") + QString::number(row + 1) + QLatin1Char('.')
           + QString::fromLatin1(suffix);
}

// A grey-edged square of the colour; blank when the value names no colour.
QIcon colour_swatch(const QString& value)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    const QColor colour(QLatin1Char('#') + value);
    if (colour.isValid())
    {
        QPainter painter(&pixmap);
        painter.setPen(Qt::gray);
        painter.setBrush(colour);
        // The outline is drawn one pixel beyond the given width and height, so 11 by 11 fills the
        // 12 by 12 pixmap exactly; 12 would push the right and bottom edges out of it.
        painter.drawRect(0, 0, 11, 11);
    }
    return QIcon(pixmap);
}

// The order is part of the stored format: the position, 0 to 2, is what gets recorded as
// retake_access. Reordering would change the meaning of existing records.
const char* const access_keys[] = {"retake_yes", "retake_no", "retake_time"};
// The order matters here too, but the stored number is the position plus one: 1 for days up to 4
// for years. Each read subtracts the one and each write adds it.
const char* const period_keys[] = {"retake_days", "retake_weeks", "retake_months", "retake_years"};
} // namespace

void bw_page_content::connect_pass_categories_and_lending()
{
    if (QTableWidget* table = individual_pass_category.pass_category_table)
    {
        connect(table, &QTableWidget::cellClicked, this, &bw_page_content::ic_result_pass_cat_clicked_slot);
        connect(table, &QTableWidget::cellChanged, this, &bw_page_content::ic_result_pass_cat_slot);
    }
    if (individual_lend_settings.check_box)
        connect(individual_lend_settings.check_box.data(), &QCheckBox::stateChanged, this,
                &bw_page_content::ic_lend_settings_slot);
}

// Takes the open editor out of its cell and then forgets it. The reset comes last because the row
// and column it holds are needed to find the widget. The cell is checked first, as the widget may
// already have gone by another route.
void bw_page_content::remove_pass_category_editor()
{
    QTableWidget* table = individual_pass_category.pass_category_table;
    if (table && pass_category_editor.is_open()
        && table->cellWidget(pass_category_editor.editor_row, pass_category_editor.editor_column))
        table->removeCellWidget(pass_category_editor.editor_row, pass_category_editor.editor_column);
    pass_category_editor.reset();
}

// Opens the editor that suits the clicked column, or records the tick for columns 6 to 8. Columns
// 0 and 2 have no branch here: their edits arrive through ic_result_pass_cat_slot.
void bw_page_content::ic_result_pass_cat_clicked_slot(int row, int column)
{
    if (filling)
        return;
    // Only one editor position is remembered, so whatever is open must go before another cell
    // takes its place.
    remove_all_cell_widgets();
    QTableWidget* table = individual_pass_category.pass_category_table;
    if (!table)
        return;
    const QTableWidgetItem* cell = table->item(row, column);
    // A cell with no flags at all is inert and gets no editor. A cell without an item passes this
    // test and can still get one.
    if (cell && cell->flags() == Qt::NoItemFlags)
        return;
    // With no valid current entry an empty record stands in, so the reads below need no check of
    // their own.
    const bool shown = current_index >= 0 && current_index < content_list.size();
    const bw_tag_record record = shown ? content_list.at(current_index).record : bw_tag_record();

    // Shared by the three combo columns. The caller fills the list first, since an index can only
    // be selected once its entry exists. The position is stored before the widget is shown because
    // the change slots learn their row from it.
    auto open_combo = [&](QComboBox* combo, int current, void (bw_page_content::*slot)(int)) {
        // Set before connecting, so that opening the editor records nothing.
        if (shown)
            combo->setCurrentIndex(current);
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, slot);
        pass_category_editor.editor_row = row;
        pass_category_editor.editor_column = column;
        pass_category_editor.combo_editor = combo;
        table->setCellWidget(row, column, combo);
        if (isVisible())
            combo->showPopup();
    };

    if (column == 1)
    {
        auto* combo = new QComboBox();
        combo->setIconSize(QSize(12, 12));
        // All sixteen colours are added, even one without a label, so that an entry's position
        // stays equal to its colour number.
        for (int i = 0; i < 16; ++i)
        {
            const QString colour = QStringLiteral("colour_") + QString::number(i);
            combo->addItem(colour_swatch(database_settings.get_tag(colour + QStringLiteral(".value"))),
                           database_settings.get_tag(colour + QStringLiteral(".label")));
        }
        combo->setFixedWidth(150);
        combo->setMaxVisibleItems(16);
        // A level with no stored colour gives -1, which leaves the combo with nothing selected.
        // Choosing the first entry then still counts as a change and gets recorded.
        open_combo(combo, int(record.get_tag_int(level_key(row, "colour"), -1)),
                   &bw_page_content::ic_result_pass_cat_col_change_slot);
    }
    else if (column == 3)
    {
        // The retake right is the server's: the personal database only shows it.
        if (!server_connection)
            return;
        auto* combo = new QComboBox();
        for (const char* key : access_keys)
            combo->addItem(page_spec.get_tag(QString::fromLatin1(key)));
        open_combo(combo, int(record.get_tag_int(level_key(row, "retake_access"), -1)),
                   &bw_page_content::ic_result_pass_cat_retake_access_slot);
    }
    else if (column == 4)
    {
        auto* spin = new QSpinBox();
        spin->setRange(1, 4000);
        // The stored number is held within the spin box's range: 0 opens as 1 and 5000 as 4000.
        // The signal is connected afterwards, so this adjustment alone records nothing.
        spin->setValue(int(qBound<qint64>(1, record.get_tag_int(level_key(row, "retake_time_number")), 4000)));
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &bw_page_content::ic_result_pass_cat_retake_time_slot);
        pass_category_editor.editor_row = row;
        pass_category_editor.editor_column = column;
        pass_category_editor.spin_editor = spin;
        table->setCellWidget(row, column, spin);
    }
    else if (column == 5)
    {
        auto* combo = new QComboBox();
        for (const char* key : period_keys)
            combo->addItem(page_spec.get_tag(QString::fromLatin1(key)));
        // Stored periods start at 1 and combo entries at 0, so a stored 2 selects the second
        // entry, weeks.
        open_combo(combo, int(record.get_tag_int(level_key(row, "retake_time_period")) - 1),
                   &bw_page_content::ic_result_pass_cat_retake_period_slot);
    }
    else if (column >= 6 && column <= 8 && cell)
    {
        static const char* const tick_keys[] = {"retake_problem_override_verification",
                                                "retake_problem_block_verification_password",
                                                "retake_problem_demand_explanation"};
        // Columns 6, 7 and 8 map to entries 0, 1 and 2. The box's state is recorded as it stands
        // at the click, so a partly ticked box counts as "0".
        record_individual_change(level_key(row, tick_keys[column - 6]),
                                 cell->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Runs on any cell change, including those pass_category_choice makes when it updates a cell. It
// compares the pass ticks of all five levels with the record rather than relying on the reported
// cell, and uses the row only for the description in column 2.
void bw_page_content::ic_result_pass_cat_slot(int row, int column)
{
    QTableWidget* table = individual_pass_category.pass_category_table;
    if (filling || !table || current_index < 0 || current_index >= content_list.size())
        return;
    const bw_tag_record& record = content_list.at(current_index).record;
    for (int level = 0; level < 5; ++level)
    {
        const QTableWidgetItem* tick = table->item(level, 0);
        if (!tick)
            continue;
        const QString key = level_key(level, "pass");
        const bool stored = record.get_tag_int(key) == 1;
        // A partly ticked box says neither.
        if (stored && tick->checkState() == Qt::Unchecked)
            record_individual_change(key, QStringLiteral("0"));
        else if (!stored && tick->checkState() == Qt::Checked)
            record_individual_change(key, QStringLiteral("1"));
        else if (tick->checkState() != Qt::PartiallyChecked)
            record_individual_change(key, record.get_tag(key)); // ticked back: the queued change goes

    }
    if (column == 2)
    {
        // Whitespace is trimmed at the ends and collapsed inside before recording, so "  Very
        // good " is queued as "Very good". The cell itself keeps what was typed.
        if (const QTableWidgetItem* cell = table->item(row, 2))
            record_individual_change(level_key(row, "result_description"), cell->text().simplified());
    }
}

// Common end of the three combo slots: queues the value under the edited row's key, then updates
// the cell beneath the editor. For column 1 the text is a colour name used as the background;
// elsewhere it is the wording, and a null string leaves the cell as it was. Callers must have
// ruled out a negative editor row.
void bw_page_content::pass_category_choice(const char* suffix, const QString& value, int column, const QString& text)
{
    const int row = pass_category_editor.editor_row;
    QTableWidget* table = individual_pass_category.pass_category_table;
    if (filling || read_only || !table)
        return;
    record_individual_change(level_key(row, suffix), value);
    QTableWidgetItem* cell = table->item(row, column);
    if (!cell)
        return;
    if (column == 1)
        cell->setBackground(QBrush(QColor(text)));
    else if (!text.isNull())
        cell->setText(text);
}

void bw_page_content::ic_result_pass_cat_col_change_slot(int selection)
{
    if (pass_category_editor.editor_row < 0)
        return;
    // A combo emptied as it goes chooses nothing.
    if (selection >= 0 && selection < 16)
    {
        QString value = database_settings.get_tag(QStringLiteral("colour_") + QString::number(selection)
                                                  + QStringLiteral(".value"));
        // A colour number without a usable value is still recorded as chosen; only the cell's
        // background falls back to white.
        if (value.isEmpty() || !QColor(QLatin1Char('#') + value).isValid())
            value = QStringLiteral("ffffff");
        pass_category_choice("colour", QString::number(selection), 1, QLatin1Char('#') + value);
    }
    // The combo is still sending its signal at this point, so its removal is left to the event
    // loop. The timer is bound to this page and does not fire once the page is gone.
    QTimer::singleShot(bw_time_scale::ms(250), this, &bw_page_content::remove_all_cell_widgets);
}

void bw_page_content::ic_result_pass_cat_retake_access_slot(int selection)
{
    if (pass_category_editor.editor_row < 0)
        return;
    if (selection >= 0 && selection < 3)
        pass_category_choice("retake_access", QString::number(selection), 3,
                             page_spec.get_tag(QString::fromLatin1(access_keys[selection])));
    QTimer::singleShot(bw_time_scale::ms(250), this, &bw_page_content::remove_all_cell_widgets);
}

void bw_page_content::ic_result_pass_cat_retake_period_slot(int selection)
{
    if (pass_category_editor.editor_row < 0)
        return;
    // The entry's position plus one is recorded: choosing months, at position 2, stores "3".
    if (selection >= 0 && selection < 4)
        pass_category_choice("retake_time_period", QString::number(selection + 1), 5,
                             page_spec.get_tag(QString::fromLatin1(period_keys[selection])));
    QTimer::singleShot(bw_time_scale::ms(250), this, &bw_page_content::remove_all_cell_widgets);
}

// Records every step of the spin box as it happens. Unlike the combo slots it starts no removal
// timer, so the editor stays open while the number is adjusted.
void bw_page_content::ic_result_pass_cat_retake_time_slot(int value)
{
    const int row = pass_category_editor.editor_row;
    QTableWidget* table = individual_pass_category.pass_category_table;
    if (row < 0 || !table)
        return;
    record_individual_change(level_key(row, "retake_time_number"), QString::number(value));
    // The cell follows the spin box even where the queue refuses the value.
    if (QTableWidgetItem* cell = table->item(row, 4))
        cell->setText(QString::number(value));
}

// Maps the last part of a level key to its table column. The list must follow the table's column
// order, because the position found is the answer: "retake_time_number" gives 4. An unknown name
// gives -1.
int bw_page_content::pass_category_column(const QString& element)
{
    static const QStringList columns = {QStringLiteral("pass"),
                                        QStringLiteral("colour"),
                                        QStringLiteral("result_description"),
                                        QStringLiteral("retake_access"),
                                        QStringLiteral("retake_time_number"),
                                        QStringLiteral("retake_time_period"),
                                        QStringLiteral("retake_problem_override_verification"),
                                        QStringLiteral("retake_problem_block_verification_password"),
                                        QStringLiteral("retake_problem_demand_explanation")};
    return columns.indexOf(element);
}

// Turns a stored value into the wording the table uses. Descriptions, retake numbers, unknown
// elements and values outside the known choices come back unchanged.
QString bw_page_content::pass_category_value_as_shown(const QString& element, const QString& value) const
{
    const int column = pass_category_column(element);
    bool number = false;
    const int n = value.toInt(&number);
    // Tick columns have two wordings only: "1" reads as on, and anything else, an empty value
    // included, as off.
    if (column == 0 || column >= 6)
        return page_spec.get_tag(value == QLatin1String("1") ? QStringLiteral("pushed_value_on")
                                                             : QStringLiteral("pushed_value_off"));
    if (column == 1 && number)
    {
        const QString label = database_settings.get_tag(QStringLiteral("colour_") + value + QStringLiteral(".label"));
        return label.isEmpty() ? value : label;
    }
    // The number flag is needed because a failed conversion leaves n at 0, which would otherwise
    // pass as the first access choice.
    if (column == 3 && number && n >= 0 && n < 3)
        return page_spec.get_tag(QString::fromLatin1(access_keys[n]));
    if (column == 5 && number && n >= 1 && n <= 4)
        return page_spec.get_tag(QString::fromLatin1(period_keys[n - 1]));
    return value;
}
