// The results rules table of the settings tab: display, in-cell editors and
// the changes they send; closing the in-cell editors of both tables.
#include "bw_edit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QTimer>

#include "bw_free_text.h"
#include "bw_table_widget.h"
#include "bw_time_scale.h"

namespace
{

// The rules table is filled to exactly this many rows: listed rules first, then empty rows that
// can be ticked to start a new one. The widget needs at least as many rows, because setItem
// ignores a cell outside the table.
const int table_rows = 100;

// The data of an in-cell combo box entry: the value it stores and the record it belongs to.
QString entry_data(const QString& value, const QString& id)
{
    // send_rule_combo_choice reads both parts back with get_tag, so a choice can be sent without
    // finding the rule's id again from the row.
    return QStringLiteral("<s>") + value + QStringLiteral("</s><bwid>") + id + QStringLiteral("</bwid>");
}

// Returns the item of a cell and creates it when there is none, which is the case for each cell
// after clearContents. The table owns the new item, so callers must not delete it.
QTableWidgetItem* cell(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item)
    {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

QIcon square_icon(const QColor& colour)
{
    QPixmap picture(12, 12);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setPen(Qt::gray);
    // With a pen one pixel wide the outline covers one pixel more than the given size, so 11 by 11
    // runs exactly along the edge of the 12 by 12 picture.
    painter.drawRect(0, 0, 11, 11);
    return QIcon(picture);
}

} // namespace

// How wide an in-cell choice of these entries must be to show each whole.
int bw_edit::choice_width(QWidget* table, const QStringList& entries, bool with_icons)
{
    QComboBox probe;
    // The probe has no parent and would otherwise measure with the application's font, not the one
    // the table's cells use.
    probe.setFont(table->font());
    for (const QString& entry : entries)
        if (with_icons)
            probe.addItem(square_icon(Qt::white), entry);
        else
            probe.addItem(entry);
    // The style's hint leaves the longest entry a pixel or two short.
    return probe.sizeHint().width() + 4;
}

// Locked when the editor is read only or when pass_rules_borrow holds more than three characters;
// a value of three characters or fewer leaves the rules open.
bool bw_edit::rules_locked() const
{
    return read_only || content_record.get_tag(QStringLiteral("pass_rules_borrow")).size() > 3;
}

// The colour is found in two steps: the level names a colour, and the database settings hold the
// value for that name. A level naming "x" is looked up as "colour_x.value". The result has no
// leading #, which callers add, and is empty when the level names no colour.
QString bw_edit::level_colour(const bw_tag_record& record, int level) const
{
    const QString c = record.get_tag(QStringLiteral("pass_category.level_") + QString::number(level)
                                     + QStringLiteral(".colour"));
    if (c.isEmpty())
        return QString();
    return database_settings.get_tag(QStringLiteral("colour_") + c + QStringLiteral(".value"));
}

// Rebuilds the whole table from the given text. Rules, level descriptions and colour names come
// from that text, while category names and types come from content_record. The cellChanged
// connection is cut during the filling, so that no cell written here is taken for typing or starts
// a new column fit, and is restored at the end.
void bw_edit::display_results_rules(QString record_text, bool scroll_to_top)
{
    // 1.
    QTableWidget* table = results_rules_table;
    if (!table)
        return;
    const bool locked = rules_locked();
    const bw_tag_record record(record_text);

    // 2.
    disconnect(table, &QTableWidget::cellChanged, this, &bw_edit::rule_text_changed);
    // This deletes the items together with their backgrounds and tooltips, so nothing of a former
    // display shows through where a value below is left unset.
    table->clearContents();
    // Moving a row changes only its shown position in the header, while rules are filled in by
    // logical row. The stored header state is therefore put back before the filling.
    table->verticalHeader()->restoreState(rules_row_order);
    // Must follow restoreState, because the saved header state also carries whether sections can
    // be moved and would overwrite this.
    table->verticalHeader()->setSectionsMovable(!locked);

    // 3. Rules beyond the rows are kept aside so that sending the order keeps them.
    QStringList ids = record.get_tag_list_skip_empty(QStringLiteral("pass_rules.rule_list"), QStringLiteral(","));
    // With 103 listed rules the first 100 are shown and the last 3 are kept here; with 100 or
    // fewer this is empty. read_rule_order appends them to what it sends.
    rules_beyond_table = ids.mid(table_rows);
    ids = ids.mid(0, table_rows);
    if (rules_overflow_label)
        rules_overflow_label->setVisible(!rules_beyond_table.isEmpty());
    if (scroll_to_top)
        table->scrollToTop();

    const QStringList symbol_tips = text(QStringLiteral("rule_comp_tooltips")).split(QLatin1Char(','));
    const QStringList option_tips = text(QStringLiteral("rule_try_again_tooltips")).split(QLatin1Char(','));
    // Cells for choices are enabled but not editable, so the table opens no text editor on them. A
    // cell with no flags at all is what results_cell_clicked treats as dead, which is how a locked
    // table ignores clicks.
    const Qt::ItemFlags active = locked ? Qt::NoItemFlags : Qt::ItemIsEnabled;
    const Qt::ItemFlags default_flags = QTableWidgetItem().flags();

    // 4.
    for (int i = 0; i < ids.size(); ++i)
    {
        const QString& id = ids.at(i);
        const bw_tag_record rule(record.get_tag(QStringLiteral("pass_rules.") + id));
        // Column 0 carries the rule's id, and the click, text and order methods read it from
        // there. It has no flags, so the user cannot change it.
        cell(table, i, 0)->setText(id);
        cell(table, i, 0)->setFlags(Qt::NoItemFlags);

        QTableWidgetItem* if_cell = cell(table, i, 1);
        // The tick marks the row as a rule in use; ticked_ids_in_shown_order leaves out rows
        // without it.
        if_cell->setCheckState(Qt::Checked);
        if_cell->setText(text(QStringLiteral("rule_if")));
        if_cell->setToolTip(text(QStringLiteral("rule_if_tooltip")));
        if_cell->setFlags(locked ? Qt::NoItemFlags : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        for (int c = 2; c <= 8; ++c)
        {
            cell(table, i, c)->setFlags(active);
            cell(table, i, c)->setTextAlignment(Qt::AlignCenter);
        }
        if_cell->setTextAlignment(Qt::AlignCenter);

        // The texts of the elements shown in columns 2 and 4 to 8.
        static const char* const shown_elements[] = {"rule_type", nullptr, "cat", "comp", "num", "level", "try_again"};
        for (int c = 2; c <= 8; ++c)
        {
            // The array starts at column 2, so column 7 takes index 5, "level". The null entry is
            // column 3, which shows a fixed word and no value of the rule.
            if (const char* element = shown_elements[c - 2])
                cell(table, i, c)->setText(
                    rule_field_text(record, QLatin1String(element), rule.get_tag(QLatin1String(element))));
        }
        cell(table, i, 2)->setToolTip(text(QStringLiteral("rule_type_tooltip")));
        cell(table, i, 3)->setText(text(QStringLiteral("rule_in")));

        const QString cat = rule.get_tag(QStringLiteral("cat"));
        QTableWidgetItem* cat_cell = cell(table, i, 4);
        cat_cell->setToolTip(text(QStringLiteral("rule_cat_tooltip")));
        // Results leave out categories of type 2, so such a rule never holds.
        if (cat != QLatin1String("0")
            && bw_tag_record(content_record.get_tag(QStringLiteral("bwcats.") + cat)).get_tag_int(QStringLiteral("cat_type")) == 2)
            cat_cell->setBackground(QColor(QStringLiteral("#ffaaaa")));

        // A missing comparison becomes -1 and gets no tooltip, just as rule_field_text shows no
        // symbol for it. A missing try_again is read as 0, the first option, in both places.
        const qint64 comp = rule.get_tag_int(QStringLiteral("comp"), -1);
        if (comp >= 0 && comp < symbol_tips.size())
            cell(table, i, 5)->setToolTip(symbol_tips.at(static_cast<int>(comp)));

        const qint64 level = rule.get_tag_int(QStringLiteral("level"), 0);
        QTableWidgetItem* level_cell = cell(table, i, 7);
        level_cell->setToolTip(text(QStringLiteral("rule_outcome_tooltip")));
        if (level == 0)
            level_cell->setBackground(QColor(QStringLiteral("#ffffff")));
        else if (level >= 1 && level <= 5)
        {
            // Only levels 1 to 5 have a colour to look up; any other level except 0 keeps the
            // default background.
            const QString colour = level_colour(record, static_cast<int>(level));
            if (!colour.isEmpty())
                level_cell->setBackground(QColor(QStringLiteral("#") + colour));
        }

        const qint64 try_again = rule.get_tag_int(QStringLiteral("try_again"), 0);
        if (try_again >= 0 && try_again < option_tips.size())
            cell(table, i, 8)->setToolTip(option_tips.at(static_cast<int>(try_again)));

        QTableWidgetItem* text_cell = cell(table, i, 9);
        text_cell->setText(rule.get_tag(QStringLiteral("text")));
        text_cell->setToolTip(text(QStringLiteral("rule_text_tooltip")));
        text_cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The rule's own text is the one cell typed into directly, so it gets the editable default
        // flags, and only when the rules are unlocked and editable is set.
        text_cell->setFlags(!locked && editable ? default_flags : Qt::NoItemFlags);
    }

    // 5.
    for (int i = ids.size(); i < table_rows; ++i)
    {
        // In a row without a rule only the tick stays usable, so ticking is the way to start a
        // rule there. results_cell_clicked enables the other cells once that happens.
        for (int c = 0; c < table->columnCount(); ++c)
            cell(table, i, c)->setFlags(Qt::NoItemFlags);
        QTableWidgetItem* if_cell = cell(table, i, 1);
        if_cell->setCheckState(Qt::Unchecked);
        if_cell->setFlags(locked ? Qt::NoItemFlags : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        cell(table, i, 2)->setToolTip(text(QStringLiteral("rule_type_tooltip")));
        for (int c = 1; c <= 8; ++c)
            cell(table, i, c)->setTextAlignment(Qt::AlignCenter);
        cell(table, i, 9)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    fit_rule_columns();

    // 6.
    connect(table, &QTableWidget::cellChanged, this, &bw_edit::rule_text_changed);
}

// Turns a stored value into the words shown for it. The table and rule_as_shown both use it, so a
// rule reads the same in both.
QString bw_edit::rule_field_text(const bw_tag_record& record, const QString& element, const QString& value) const
{
    // A failed conversion also yields 0, so this flag is what tells a missing or unreadable value
    // from a real 0.
    bool number = false;
    const qint64 n = value.toLongLong(&number, 10);
    // Position in a comma-separated list of texts; "" outside it.
    auto listed = [this, n, number](const char* key, qint64 absent) {
        // With the texts "a,b,c" the value 1 gives "b" and 7 gives an empty string. A value that
        // is no number uses the position passed as absent, where -1 means no text and 0 the first
        // one.
        const QStringList texts = text(QLatin1String(key)).split(QLatin1Char(','));
        const qint64 at = number ? n : absent;
        return at >= 0 && at < texts.size() ? texts.at(static_cast<int>(at)) : QString();
    };
    // Anything other than 1, including a missing value, is shown as a percentage rule.
    if (element == QLatin1String("rule_type"))
        return text(number && n == 1 ? QStringLiteral("rule_score") : QStringLiteral("rule_percentage"));
    if (element == QLatin1String("cat"))
    {
        if (value == QLatin1String("0"))
            return text(QStringLiteral("rule_all_categories"));
        // The name is taken from content_record and not from the record passed in, so both must
        // describe the same content for the text to fit the rule.
        return content_record.get_tag(QStringLiteral("bwcats.") + value + QStringLiteral(".cat_name"));
    }
    if (element == QLatin1String("comp"))
        return listed("rule_comp_symbols", -1);
    if (element == QLatin1String("try_again"))
        return listed("rule_try_again_options", 0);
    if (element == QLatin1String("level"))
    {
        const qint64 level = number ? n : 0;
        if (level == 0)
            return text(QStringLiteral("rule_level_none_label"));
        if (level >= 1 && level <= 5)
            return record.get_tag(QStringLiteral("pass_category.level_") + QString::number(level)
                                  + QStringLiteral(".result_description"));
        return QString();
    }
    // Elements without a list of texts, such as num, are shown as stored.
    return value;
}

// Gives one line of text for a rule. The author's own text wins; without it the line is put
// together from the words of columns 1 to 6, so the level and the try again option do not appear.
// An unknown id gives an empty string.
QString bw_edit::rule_as_shown(const bw_tag_record& record, const QString& id) const
{
    const QString element = record.get_tag(QStringLiteral("pass_rules.") + id);
    if (element.isEmpty())
        return QString();
    const bw_tag_record rule(element);
    // Simplifying first makes a text of nothing but spaces count as no text.
    const QString own = rule.get_tag(QStringLiteral("text")).simplified();
    if (!own.isEmpty())
        return own;
    QStringList row = {text(QStringLiteral("rule_if"))};
    // The empty name holds the place of the fixed word from column 3, which keeps the parts in the
    // order of the table. Parts without a text are skipped so that no double spaces arise.
    for (const char* shown : {"rule_type", "", "cat", "comp", "num"})
    {
        const QString part = *shown ? rule_field_text(record, QLatin1String(shown), rule.get_tag(QLatin1String(shown)))
                                    : text(QStringLiteral("rule_in"));
        if (!part.isEmpty())
            row.append(part);
    }
    return row.join(QLatin1Char(' '));
}

// What each column of a table needs for its title and its cells.
QList<int> bw_edit::column_needs(QTableWidget* table)
{
    QList<int> needed;
    // The cast is needed because QTableView makes sizeHintForColumn protected, while it is public
    // in QAbstractItemView.
    for (int column = 0; column < table->columnCount(); ++column)
        needed.append(qMax(static_cast<QAbstractItemView*>(table)->sizeHintForColumn(column),
                           table->horizontalHeader()->sectionSizeHint(column)));
    return needed;
}

// Every column as wide as its title and its cells' texts in two lines at
// most, so that the rule's own Text has the rest of the width; the choices a
// cell opens show over the next cells where they need more.
void bw_edit::fit_rule_columns()
{
    bw_table_widget* table = results_rules_table;
    if (!table)
        return;
    table->fit_columns(table->two_line_needs(), 100);
    // Heights come after widths, since how a text wraps depends on the width of its column.
    table->fit_rows();
}

// Handles a click in the rules table: column 1 adds or removes the rule, columns 2 and 4 to 8 open
// an editor over the cell. Opening an editor sends nothing; the slots connected to it send the
// choice and write it into the cell.
void bw_edit::results_cell_clicked(int row, int column)
{
    // 1.
    QTableWidget* table = results_rules_table;
    if (updating || !table)
        return;
    // Done before the clicked cell is checked, so a click on a dead cell also closes an open
    // editor and no more than one is open at a time.
    remove_all_cell_widgets();

    // 2.
    QTableWidgetItem* clicked = table->item(row, column);
    QTableWidgetItem* id_cell = table->item(row, 0);
    if (!clicked || clicked->flags() == Qt::NoItemFlags || !id_cell)
        return;
    // A row that never held a rule has no id yet and gets one here. Removing a rule leaves its id
    // in the cell, so ticking the row again uses the same id.
    if (id_cell->text().isEmpty())
        id_cell->setText(bw_tag_record::unique_id(QStringLiteral("rule")));
    const QString id = id_cell->text();

    // 3.
    if (column == 1)
    {
        QTableWidgetItem* type_cell = table->item(row, 2);
        if (!type_cell)
            return;
        const bool ticked = clicked->checkState() == Qt::Checked;
        // The type cell's flag tells whether the row is already filled as a rule. Comparing it
        // with the tick shows what to do: unticked but active means remove, ticked but inactive
        // means add. When both agree the row stays as it is and only the order is sent.
        const bool active = type_cell->flags().testFlag(Qt::ItemIsEnabled);
        // Filling the row is not the author typing.
        updating = true;
        if (!ticked && active)
        {
            clicked->setText(QString());
            for (int c : {2, 3, 4, 5, 6, 8})
            {
                QTableWidgetItem* item = cell(table, row, c);
                item->setFlags(Qt::NoItemFlags);
                item->setText(QString());
                item->setToolTip(QString());
            }
            // A new item replaces the old one so that the level's background colour goes too.
            // setItem deletes the item it replaces, so pointers to the old level cell must not be
            // used after this.
            auto* level_cell = new QTableWidgetItem;
            level_cell->setTextAlignment(Qt::AlignCenter);
            level_cell->setFlags(Qt::NoItemFlags);
            table->setItem(row, 7, level_cell);
            // Rules added or changed and not yet confirmed stay in what is sent.
            bw_tag_record rules(authored_record().get_tag(QStringLiteral("pass_rules")));
            // The whole of pass_rules is sent without this rule's element. The list still naming
            // the rule is corrected afterwards by read_rule_order, which finds the row unticked.
            rules.remove_tag(id);
            updating = false;
            send_content_change(QStringLiteral("pass_rules"), rules.data);
        }
        else if (ticked && !active)
        {
            const QStringList symbols = text(QStringLiteral("rule_comp_symbols")).split(QLatin1Char(','));
            const QStringList symbol_tips = text(QStringLiteral("rule_comp_tooltips")).split(QLatin1Char(','));
            const QStringList options = text(QStringLiteral("rule_try_again_options")).split(QLatin1Char(','));
            const QStringList option_tips = text(QStringLiteral("rule_try_again_tooltips")).split(QLatin1Char(','));
            clicked->setText(text(QStringLiteral("rule_if")));
            clicked->setToolTip(text(QStringLiteral("rule_if_tooltip")));
            type_cell->setFlags(Qt::ItemIsEnabled);
            if (type_cell->text().isEmpty())
                type_cell->setText(text(QStringLiteral("rule_percentage")));
            type_cell->setToolTip(text(QStringLiteral("rule_type_tooltip")));
            cell(table, row, 3)->setFlags(Qt::ItemIsEnabled);
            cell(table, row, 3)->setText(text(QStringLiteral("rule_in")));
            cell(table, row, 4)->setFlags(Qt::ItemIsEnabled);
            cell(table, row, 4)->setText(text(QStringLiteral("rule_all_categories")));
            cell(table, row, 4)->setToolTip(text(QStringLiteral("rule_cat_tooltip")));
            // The item may still have the background that marks a type 2 category from an earlier
            // rule in this row, so it is cleared for the new choice of all categories.
            cell(table, row, 4)->setBackground(QBrush());
            cell(table, row, 5)->setFlags(Qt::ItemIsEnabled);
            cell(table, row, 5)->setText(symbols.value(0));
            cell(table, row, 5)->setToolTip(symbol_tips.value(0));
            cell(table, row, 6)->setFlags(Qt::ItemIsEnabled);
            cell(table, row, 6)->setText(QStringLiteral("0"));
            cell(table, row, 7)->setFlags(Qt::ItemIsEnabled);
            cell(table, row, 7)->setText(text(QStringLiteral("rule_level_none_label")));
            cell(table, row, 7)->setToolTip(text(QStringLiteral("rule_outcome_tooltip")));
            cell(table, row, 7)->setBackground(QColor(QStringLiteral("#ffffff")));
            cell(table, row, 8)->setFlags(Qt::ItemIsEnabled);
            cell(table, row, 8)->setText(options.value(0));
            cell(table, row, 8)->setToolTip(option_tips.value(0));
            QTableWidgetItem* text_cell = cell(table, row, 9);
            text_cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
            text_cell->setText(QString());
            text_cell->setToolTip(text(QStringLiteral("rule_text_tooltip")));
            updating = false;
            // These values must match what the cells were just given: percentage, no level, all
            // categories, first symbol, number 0, no text. try_again is not sent, since a missing
            // value is read as 0, the option shown.
            send_content_change(QStringLiteral("pass_rules.") + id,
                                QStringLiteral("<rule_type>0</rule_type><level>0</level><cat>0</cat><comp>0</comp>"
                                               "<num>0</num><text></text>"));
        }
        // read_rule_order returns at once while updating is set, so the flag has to be cleared
        // before the call.
        updating = false;
        read_rule_order();
        return;
    }

    // Each case that goes on to the shared code below sets this to the record of its column. The
    // cases that leave it null delete the box and return, so it can be used there without a test.
    cell_editor_record* record = nullptr;
    auto* combo = new QComboBox;
    switch (column)
    {
    case 2:
        combo->addItem(text(QStringLiteral("rule_percentage")), entry_data(QStringLiteral("0"), id));
        combo->addItem(text(QStringLiteral("rule_score")), entry_data(QStringLiteral("1"), id));
        record = &rule_type_editor;
        break;
    case 4:
    {
        combo->addItem(text(QStringLiteral("rule_all_categories")), entry_data(QStringLiteral("0"), id));
        // The authored record is read instead of content_record so that categories added or
        // renamed but not yet confirmed are offered as well.
        const bw_tag_record authored = authored_record();
        const QStringList cats =
            authored.get_tag_list_skip_empty(QStringLiteral("bwcats.cat_list"), QStringLiteral(","));
        for (const QString& cat : cats)
        {
            const bw_tag_record category(authored.get_tag(QStringLiteral("bwcats.") + cat));
            // The results leave type 2 out, so no rule is offered it.
            if (category.get_tag_int(QStringLiteral("cat_type")) != 2)
                combo->addItem(category.get_tag(QStringLiteral("cat_name")), entry_data(cat, id));
        }
        record = &rule_category_editor;
        break;
    }
    case 5:
    {
        const QStringList symbols = text(QStringLiteral("rule_comp_symbols")).split(QLatin1Char(','));
        // The stored value is the position in the list, the same position rule_field_text uses to
        // show the symbol. Reordering the texts would change the meaning of stored rules.
        for (int i = 0; i < symbols.size(); ++i)
            combo->addItem(symbols.at(i), entry_data(QString::number(i), id));
        record = &rule_comparison_editor;
        break;
    }
    case 6:
    {
        delete combo;
        auto* spin = new QSpinBox;
        // The range has to be set before the value: a spin box starts with 0 to 99 and would cut
        // 150 down to 99.
        spin->setRange(-2000, 10000);
        bool ok = false;
        const int number = clicked->text().toInt(&ok, 10);
        spin->setValue(ok ? number : 0);
        rule_number_editor.editor_row = row;
        rule_number_editor.editor_column = column;
        rule_number_editor.spin_editor = spin;
        // A spin box has no entry data to carry the rule's id, so the record holds it for
        // rule_number_edit.
        rule_number_editor.record_id = id;
        // Connected only after the starting value is set, so opening the editor is not sent as a
        // change.
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &bw_edit::rule_number_edit);
        results_rules_table->show_cell_editor(row, column, spin);
        return;
    }
    case 7:
    {
        combo->addItem(square_icon(Qt::white), text(QStringLiteral("rule_level_none_label")),
                       entry_data(QStringLiteral("0"), id));
        for (int n = 1; n <= 5; ++n)
        {
            const QString level = QStringLiteral("pass_category.level_") + QString::number(n);
            // Levels without a description are not offered, so the position in the box can differ
            // from the level. With only levels 1 and 3 described, the entry at position 2 stands
            // for level 3; the entry data holds the true number.
            const QString description = content_record.get_tag(level + QStringLiteral(".result_description"));
            if (description.isEmpty())
                continue;
            const QString colour = level_colour(content_record, n);
            combo->addItem(square_icon(colour.isEmpty() ? QColor(Qt::white) : QColor(QStringLiteral("#") + colour)),
                           description, entry_data(QString::number(n), id));
        }
        record = &rule_level_editor;
        break;
    }
    case 8:
    {
        if (!editable)
        {
            // The box has not been given to the table yet, so nothing else would delete it.
            delete combo;
            return;
        }
        const QStringList options = text(QStringLiteral("rule_try_again_options")).split(QLatin1Char(','));
        for (int i = 0; i < options.size(); ++i)
            combo->addItem(options.at(i), entry_data(QString::number(i), id));
        record = &rule_try_again_editor;
        break;
    }
    default:
        // Column 3 is a fixed word and column 9 is edited in the table's own item editor, so
        // neither needs a widget.
        delete combo;
        return;
    }

    // 10.
    combo->setCurrentIndex(combo->findText(clicked->text(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    // The slots are connected after the entries and the current one are in place, because filling
    // a box already emits currentIndexChanged and would be sent as a choice. Picking the entry
    // that is already current emits nothing, so nothing is sent then.
    switch (column)
    {
    case 2:
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_edit::rule_type_edit);
        break;
    case 4:
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_edit::rule_category_edit);
        break;
    case 5:
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_edit::rule_comparison_edit);
        break;
    case 7:
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_edit::rule_level_edit);
        break;
    case 8:
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_edit::rule_try_again_edit);
        break;
    default:
        break;
    }
    // The record tells the slot which cell to update and which box to read, so it must be filled
    // before the user can choose.
    record->editor_row = row;
    record->editor_column = column;
    record->combo_editor = combo;
    results_rules_table->show_cell_editor(row, column, combo);
    // The open list draws each entry as a menu item, which keeps a column for
    // the tick and icon on its left and a border on its right that the style
    // leaves out of the entry's measure: at the box's width the longest entry
    // is cut in the middle.
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    combo->view()->setMinimumWidth(widest + combo->iconSize().width() + 48);
    combo->showPopup();
}

// Common path of the five combo box slots: reads value and id from the chosen entry, sends the
// change, then brings the cell's text, tooltip and colour in line without redrawing the table.
void bw_edit::send_rule_combo_choice(cell_editor_record& record, const QString& element, int selection)
{
    QTableWidget* table = results_rules_table;
    // A negative row means that no editor is open for this record, so a late signal ends here.
    if (record.editor_row < 0 || !table || updating || user_read_only)
        return;
    auto* combo = qobject_cast<QComboBox*>(record.combo_editor.data());
    // Without a box, or with selection -1 when no entry is current, the data is empty; nothing is
    // sent and only the closing below takes place.
    const QString data = combo ? combo->itemData(selection).toString() : QString();
    if (!data.isEmpty())
    {
        const bw_tag_record entry(data);
        const QString value = entry.get_tag(QStringLiteral("s"));
        send_content_change(QStringLiteral("pass_rules.") + entry.get_tag(QStringLiteral("bwid")) + QLatin1Char('.')
                                + element,
                            value);
        QTableWidgetItem* target = cell(table, record.editor_row, record.editor_column);
        const QString chosen = combo->itemText(selection);
        target->setText(chosen);
        if (element == QLatin1String("comp") || element == QLatin1String("try_again"))
        {
            const bool comp = element == QLatin1String("comp");
            const QStringList names =
                text(comp ? QStringLiteral("rule_comp_symbols") : QStringLiteral("rule_try_again_options"))
                    .split(QLatin1Char(','));
            const QStringList tips =
                text(comp ? QStringLiteral("rule_comp_tooltips") : QStringLiteral("rule_try_again_tooltips"))
                    .split(QLatin1Char(','));
            // Names and tooltips are parallel lists, so the position of the chosen name picks its
            // tooltip. The check covers a tooltip list that is shorter than the names.
            const int position = names.indexOf(chosen);
            if (position >= 0 && position < tips.size())
                target->setToolTip(tips.at(position));
        }
        else if (element == QLatin1String("level"))
        {
            // The entry for no level is added first, so position 0 is safe to test here. For the
            // others the level comes from the stored value, because skipped levels shift the
            // positions.
            if (selection == 0)
                target->setBackground(QColor(QStringLiteral("#ffffff")));
            else
            {
                const QString colour = level_colour(content_record, value.toInt());
                if (!colour.isEmpty())
                    target->setBackground(QColor(QStringLiteral("#") + colour));
            }
        }
    }
    // The box is still inside its own signal at this point, so closing it is left to a timer and
    // happens after the slot has returned.
    QTimer::singleShot(bw_time_scale::ms(250), this, &bw_edit::remove_all_cell_widgets);
}

// This slot and the four after it only pair an editor record with the element it changes. The
// record must be the one results_cell_clicked fills for that column, since it decides which cell
// gets the new text.
void bw_edit::rule_type_edit(int selection)
{
    send_rule_combo_choice(rule_type_editor, QStringLiteral("rule_type"), selection);
}

void bw_edit::rule_category_edit(int selection)
{
    send_rule_combo_choice(rule_category_editor, QStringLiteral("cat"), selection);
}

void bw_edit::rule_comparison_edit(int selection)
{
    send_rule_combo_choice(rule_comparison_editor, QStringLiteral("comp"), selection);
}

void bw_edit::rule_level_edit(int selection)
{
    send_rule_combo_choice(rule_level_editor, QStringLiteral("level"), selection);
}

void bw_edit::rule_try_again_edit(int selection)
{
    send_rule_combo_choice(rule_try_again_editor, QStringLiteral("try_again"), selection);
}

// Runs at every change of the number, so each step of the spin box is sent. Unlike a combo box
// choice it does not close the editor.
void bw_edit::rule_number_edit(int value)
{
    send_number_choice(results_rules_table, rule_number_editor,
                       QStringLiteral("pass_rules.") + rule_number_editor.record_id + QStringLiteral(".num"), value);
}

// The caller supplies table and full key, so this does not depend on the rules table. It follows
// the same guards as the combo box path.
void bw_edit::send_number_choice(QTableWidget* table, const cell_editor_record& record, const QString& key, int value)
{
    if (record.editor_row < 0 || !table || updating || user_read_only)
        return;
    send_content_change(key, QString::number(value));
    // In the rules table this sets off rule_text_changed, which refits the columns and stops
    // there, because the number is not in column 9.
    cell(table, record.editor_row, record.editor_column)->setText(QString::number(value));
}

// Receives changes of every column while connected. All of them refit the columns, but only text
// in column 9 is sent from here; the other columns are sent by their editors.
void bw_edit::rule_text_changed(int row, int column)
{
    QTableWidget* table = results_rules_table;
    if (!table)
        return;
    // A rule added, a choice made or a text typed may need more room.
    fit_rule_columns();
    if (column != 9 || updating || user_read_only)
        return;
    QTableWidgetItem* item = table->item(row, column);
    QTableWidgetItem* id_cell = table->item(row, 0);
    if (!item || !id_cell || id_cell->text().isEmpty())
        return;
    // Outer spaces are dropped and inner runs become one, so "  a   b " is checked and sent as "a
    // b".
    const QString typed = item->text().simplified();
    const QString key = QStringLiteral("pass_rules.") + id_cell->text() + QStringLiteral(".text");
    if (cell_text_acceptable(table, item, typed, authored_record().get_tag(key)))
        send_content_change(key, typed);
}

// Returns true when the text may be sent. Otherwise it shows the warning, puts the stored text
// back into the cell and returns false, so the caller must not send.
bool bw_edit::cell_text_acceptable(QTableWidget* table, QTableWidgetItem* item, const QString& typed,
                                   const QString& stored)
{
    if (bw_free_text::acceptable(typed))
        return true;
    emit msg_display(text(QStringLiteral("free_text_warning")));
    // Writing the stored text back would emit cellChanged and run the change handling again for a
    // text nobody typed.
    const QSignalBlocker blocker(table);
    item->setText(stored);
    return false;
}

// The positions passed in are not needed, since the full order is read again from the header.
void bw_edit::rule_row_moved(int, int, int)
{
    if (!updating && !user_read_only)
        read_rule_order();
}

void bw_edit::read_rule_order()
{
    QTableWidget* table = results_rules_table;
    if (updating || user_read_only || !table)
        return;
    // The complete list is sent each time. With b and a shown in that order and c beyond the rows,
    // it is "b,a,c"; without the last part, rules that are not shown would drop out of the list.
    send_content_change(QStringLiteral("pass_rules.rule_list"),
                        (ticked_ids_in_shown_order(table) + rules_beyond_table).join(QLatin1Char(',')));
}

// Collects the ids of ticked rows in the order seen on screen. With ids a, b, c in rows 0 to 2 and
// the last row dragged to the top, the shown positions are 1, 2 and 0, and the result is c, a, b.
QStringList bw_edit::ticked_ids_in_shown_order(QTableWidget* table)
{
    QStringList order;
    // One empty slot per row lets each id be put straight at its shown position, whatever the
    // order in which rows are visited.
    for (int i = 0; i < table->rowCount(); ++i)
        order << QString();
    for (int row = 0; row < table->rowCount(); ++row)
    {
        QTableWidgetItem* tick = table->item(row, 1);
        QTableWidgetItem* id_cell = table->item(row, 0);
        if (!tick || !id_cell || tick->checkState() != Qt::Checked)
            continue;
        const int position = table->verticalHeader()->visualIndex(row);
        if (position >= 0 && position < order.size())
            order[position] = id_cell->text();
    }
    // Slots of unticked rows, and of ticked rows without an id, are still empty and are removed
    // without changing the order of the rest.
    order.removeAll(QString());
    return order;
}

void bw_edit::remove_all_cell_widgets()
{
    // Goes through both tables, either of which may be missing. The last column is left out, so a
    // widget placed there stays.
    for (QTableWidget* table : {static_cast<QTableWidget*>(results_rules_table.data()),
                                static_cast<QTableWidget*>(categories_table.data())})
        if (table)
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column + 1 < table->columnCount(); ++column)
                    if (table->cellWidget(row, column))
                        table->removeCellWidget(row, column);
    // The records are reset together with the widgets, since a record that still named a cell
    // could make a later signal write to a row whose editor is gone.
    for (cell_editor_record* r : {&rule_type_editor, &rule_category_editor, &rule_comparison_editor,
                                  &rule_level_editor, &rule_number_editor, &rule_try_again_editor, &cat_type_editor,
                                  &cat_force_editor})
        r->reset();
}
