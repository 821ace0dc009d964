/*
 * Shows the server's day logs for a chosen log type and date range in a filterable table. A find
 * builds one name per day, takes what it can from the enciphered cache and requests the rest
 * through call_to_connection_signal; the reply comes back through data_available_slot, which
 * caches the finished days and redraws. day_names and day_texts are parallel lists that carry the
 * current find between these steps, so an index into one must be valid in the other. Both paths
 * end in display, which splits the day texts into records and fills the rows.
 */
#include "bw_log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtDebug>

#include "bw_table_widget.h"

namespace {

const int request_timeout_ms = 20000;

// A name from the server that can only ever name a file inside "logs/".
bool plain_file_name(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QStringLiteral(".."));
}

// Only a day that is over is cached: today's log still grows, and a later
// day would be kept empty for good.
bool past_day(const QString& day_name)
{
    // The date is the last eight characters of the name, as find_slot builds it: a name ending in
    // _20240305 gives 5 March 2024. A name without a valid date there counts as not past and is
    // not cached.
    const QDate day = QDate::fromString(day_name.right(8), QStringLiteral("yyyyMMdd"));
    return day.isValid() && day < QDate::currentDate();
}

void add_to_row(QHBoxLayout* row, QWidget* widget, int stretch)
{
    // A control without a widget takes no place in the row, while the stretches around it stay.
    if (widget)
        row->addWidget(widget, stretch);
}

} // namespace

bw_log_view::bw_log_view(QWidget* parent, QString spec_text, int index)
    : QWidget(parent), view_number(QString::number(index)), spec(spec_text)
{
    cipher.initialize();

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    log_type.build(this, e_form_control_type::combo_box, spec.get_tag(QStringLiteral("log_type")));
    start_date.build(this, e_form_control_type::date_edit, spec.get_tag(QStringLiteral("log_start_date")));
    end_date.build(this, e_form_control_type::date_edit, spec.get_tag(QStringLiteral("log_end_date")));
    // A refused typed date is passed on as this view's own msg_display, so the surrounding window
    // can show it.
    for (const bw_form_control* date : {&start_date, &end_date})
        connect(date->date_edit.data(), &bw_date_edit::typed_date_refused, this, &bw_log_view::msg_display);
    find_control.build(this, e_form_control_type::push_button, spec.get_tag(QStringLiteral("log_find_button")));
    filter_control.build(this, e_form_control_type::line_edit, spec.get_tag(QStringLiteral("log_filter")));
    view_tick.build(this, e_form_control_type::check_box, spec.get_tag(QStringLiteral("log_view_tick")));

    add_to_row(row, log_type.label, 0);
    add_to_row(row, log_type.combo_box, 4);
    row->addStretch(2);
    add_to_row(row, start_date.label, 0);
    add_to_row(row, start_date.date_edit, 4);
    row->addStretch(1);
    add_to_row(row, end_date.label, 0);
    add_to_row(row, end_date.date_edit, 4);
    row->addStretch(2);
    add_to_row(row, find_control.push_button, 2);
    row->addStretch(3);
    add_to_row(row, filter_control.label, 0);
    add_to_row(row, filter_control.line_edit, 2);
    row->addStretch(1);
    add_to_row(row, view_tick.check_box, 2);
    layout->addLayout(row);

    // Connected after the combo box is built, so filling it does not reach log_type_slot; the call
    // at the end of the constructor applies the initial choice instead.
    if (log_type.combo_box)
        connect(log_type.combo_box.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &bw_log_view::log_type_slot);
    if (find_control.push_button)
        connect(find_control.push_button.data(), &QPushButton::clicked, this, &bw_log_view::find_slot);
    if (filter_control.line_edit)
        connect(filter_control.line_edit.data(), &QLineEdit::textEdited, this, &bw_log_view::filter_changed);
    if (view_tick.check_box)
        connect(view_tick.check_box.data(), &QCheckBox::clicked, this, &bw_log_view::view_change);

    const QStringList headers{QStringLiteral("bwid"),
                              QStringLiteral(" "),
                              spec.get_tag(QStringLiteral("log_table_columns.date")),
                              spec.get_tag(QStringLiteral("log_table_columns.server")),
                              spec.get_tag(QStringLiteral("log_table_columns.severity")),
                              spec.get_tag(QStringLiteral("log_table_columns.details"))};
    // Six columns to match the headers; display fills columns 2 to 5 and leaves the first two
    // without items.
    table = new bw_table_widget(0, 6, this, headers, 11, spec.get_tag(QStringLiteral("log_table_widths")));
    layout->addWidget(table, 2);

    // The position in this list is the severity level, so display can use a record's level number
    // directly as the index.
    severity_names = spec.get_tag_list(QStringLiteral("log_types"), QStringLiteral("|"));
    setObjectName(QStringLiteral("edit_class"));
    if (log_type.combo_box && log_type.combo_box->count() > 0)
        log_type_slot(log_type.combo_box->currentIndex());
}

QString bw_log_view::cache_path(QString day_name) const
{
    if (data_folder.isEmpty())
        return QString();
    // The folder is joined without a separator, so data_folder has to end with one.
    return data_folder + QStringLiteral("logs/") + day_name + QStringLiteral(".bwlog");
}

void bw_log_view::log_type_slot(int current)
{
    if (!log_type.combo_box)
        return;
    const QVariant data = log_type.combo_box->itemData(current);
    // An index without data, such as -1 when nothing is selected, leaves the previous log type in
    // force.
    if (!data.isValid())
        return;
    chosen_log_type = data.toString();
    const bool none = chosen_log_type == QLatin1String("none");
    start_date.set_disabled(none);
    end_date.set_disabled(none);
    find_control.set_disabled(none);
}

// Reads a day's cache file into its day text. A file that does not decipher
// is dropped, so that the day is asked for again.
bool bw_log_view::read_cache(int day)
{
    const QString path = cache_path(day_names.at(day));
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    bool ok = true;
    // An empty file stands for a finished day without entries. It skips deciphering and still
    // counts as read, so find_slot does not request that day again.
    const QString text = bytes.isEmpty() ? QString() : cipher.decrypt_text(bytes, &ok);
    if (!ok)
    {
        QFile::remove(path);
        return false;
    }
    day_texts[day] = text;
    return true;
}

void bw_log_view::write_cache(QString day_name, QString text)
{
    // The name comes from the server's reply and becomes part of a path, so it is checked before
    // any folder or file is touched.
    if (data_folder.isEmpty() || !plain_file_name(day_name) || !past_day(day_name))
        return;
    if (!bw_tag_record::make_folder(data_folder + QStringLiteral("logs/"), true))
        return;
    // An empty day is written as an empty file, the form read_cache accepts as a day without
    // entries.
    const QByteArray bytes = text.isEmpty() ? QByteArray() : cipher.encrypt_text(text).toUtf8();
    // A failed write is only logged: the text is still shown from day_texts, and a later find
    // requests the day again.
    if (!bw_tag_record::write_file_atomically(cache_path(day_name), bytes, true))
        bw_tag_record().write_log(log_warning,
                                  QStringLiteral("A server log could not be kept in the cache: ") + day_name,
                                  log_editor);
}

void bw_log_view::find_slot()
{
    if (!start_date.date_edit || !end_date.date_edit || !table)
        return;
    day_names.clear();
    day_texts.clear();
    const QDate last = end_date.date_edit->date();
    // Both ends are included, so 1 to 3 March gives three names. Each name gets an empty text at
    // the same index to keep the lists parallel. An end before the start gives no days, and
    // display then shows the no-entries message.
    for (QDate day = start_date.date_edit->date(); day <= last; day = day.addDays(1))
    {
        day_names << chosen_log_type + QLatin1Char('_') + day.toString(QStringLiteral("yyyyMMdd"));
        day_texts << QString();
    }
    // Only days the cache cannot supply are requested; when it supplies them all, the table is
    // drawn at once and nothing is sent.
    QStringList to_fetch;
    for (int i = 0; i < day_names.size(); ++i)
        if (!read_cache(i))
            to_fetch << day_names.at(i);
    if (to_fetch.isEmpty())
    {
        display();
        return;
    }
    // One row holds the waiting text until the reply makes display rebuild the table.
    reset_table(1);
    table->setItem(0, 4, new QTableWidgetItem(spec.get_tag(QStringLiteral("holding_msg"))));
    // The view number travels as log_tag, by which data_available_slot recognises the reply to
    // this view.
    emit call_to_connection_signal(QStringLiteral("<cmd>editor_log_request</cmd><log_tag>") + view_number +
                                       QStringLiteral("</log_tag><bwlogs>") + to_fetch.join(QStringLiteral("bwlg55")) +
                                       QStringLiteral("</bwlogs>"),
                                   request_timeout_ms);
}

void bw_log_view::data_available_slot(QString type, QString data)
{
    if (type != QLatin1String("log_files"))
        return;
    const bw_tag_record reply(data);
    // Replies to other views carry another log_tag and are ignored here.
    if (reply.get_tag(QStringLiteral("log_tag")) != view_number)
        return;
    const QStringList blocks = reply.get_tag(QStringLiteral("log_file_data"))
                                   .split(QStringLiteral("bw_lgfile_65_bw"), Qt::SkipEmptyParts);
    for (const QString& block_text : blocks)
    {
        const bw_tag_record block(block_text);
        const QString fname = block.get_tag(QStringLiteral("fname"));
        const QString fdata = block.get_tag(QStringLiteral("fdata"));
        write_cache(fname, fdata);
        // A block for a day outside the current range, for instance from an earlier find, may
        // still enter the cache but is not shown.
        const int day = day_names.indexOf(fname);
        if (day >= 0)
            day_texts[day] = fdata;
    }
    display();
}

void bw_log_view::display()
{
    if (!table)
        return;
    QStringList records;
    for (int i = 0; i < day_names.size(); ++i)
    {
        // An empty text may be a day without entries or one that never arrived, so the cache is
        // tried once more; if that fails, the day adds no records.
        if (day_texts.at(i).isEmpty())
            read_cache(i);
        records << day_texts.at(i).split(QStringLiteral("bwlogbrk"), Qt::SkipEmptyParts);
    }
    // Sized for every record up front; records skipped below leave spare rows at the end, which
    // are trimmed after the loop.
    reset_table(records.size());

    int row = 0;
    for (QString record : qAsConst(records))
    {
        // The newline before the next record's break is not part of this one.
        if (record.endsWith(QLatin1Char('\n')))
            record.chop(1);
        const QStringList fields = record.split(QStringLiteral("bwlogsep"));
        // Fields 0 to 4 are used: time, severity text, server, severity level and details. A
        // shorter record is skipped without advancing row, so no gap appears.
        if (fields.size() < 5)
            continue;
        // The record's leading newline belongs to the break before it.
        const QString time = fields.at(0).trimmed();
        // Separators go in from right to left so the earlier positions stay valid: 20240305143015
        // is cut to 202403051430 and becomes 2024-03-05 14:30. The size checks let a shorter time
        // get only the separators it has room for.
        QString shown = time.left(12);
        if (shown.size() > 10)
            shown.insert(10, QLatin1Char(':'));
        if (shown.size() > 8)
            shown.insert(8, QLatin1Char(' '));
        if (shown.size() > 6)
            shown.insert(6, QLatin1Char('-'));
        if (shown.size() > 4)
            shown.insert(4, QLatin1Char('-'));
        auto* date_item = new QTableWidgetItem(shown);
        const QDateTime moment = QDateTime::fromString(time, QStringLiteral("yyyyMMddhhmmss"));
        if (moment.isValid())
            date_item->setToolTip(moment.toString(QStringLiteral("hh:mm ap, dddd, d MMMM, yyyy")));
        date_item->setTextAlignment(Qt::AlignTop | Qt::AlignHCenter);
        table->setItem(row, 2, date_item);

        auto* server_item = new QTableWidgetItem(fields.at(2));
        server_item->setTextAlignment(Qt::AlignTop | Qt::AlignLeft);
        table->setItem(row, 3, server_item);

        bool ok = false;
        // A level that is not a number counts as 0. A number outside severity_names falls back to
        // the record's own severity text, and only levels 1 to 3 are coloured.
        int level = fields.at(3).trimmed().toInt(&ok, 10);
        if (!ok)
            level = 0;
        auto* severity_item = new QTableWidgetItem(level >= 0 && level < severity_names.size()
                                                       ? severity_names.at(level)
                                                       : fields.at(1));
        if (level == 1)
            severity_item->setBackground(QColor(QStringLiteral("#ffff00")));
        else if (level == 2)
            severity_item->setBackground(QColor(QStringLiteral("#ff9600")));
        else if (level == 3)
            severity_item->setBackground(QColor(QStringLiteral("#ff8888")));
        severity_item->setTextAlignment(Qt::AlignTop | Qt::AlignHCenter);
        table->setItem(row, 4, severity_item);

        auto* details_item = new QTableWidgetItem(fields.at(4));
        details_item->setTextAlignment(Qt::AlignTop | Qt::AlignLeft);
        table->setItem(row, 5, details_item);
        ++row;
    }
    // Drops the rows reserved for skipped records.
    table->setRowCount(row);
    if (row == 0)
    {
        // An empty table after a find would read as a find that did nothing.
        table->setRowCount(1);
        auto* none = new QTableWidgetItem(spec.get_tag(QStringLiteral("no_entries_msg")));
        none->setTextAlignment(Qt::AlignTop | Qt::AlignLeft);
        table->setItem(0, 5, none);
        // Returning here leaves sorting off and the filter unapplied, so a filter in force does
        // not hide the message at once.
        return;
    }
    // Switched on only after the last item is set: with sorting active, setting an item can move
    // its row, and the remaining cells would land in another record.
    table->setSortingEnabled(true);

    // Rows are new after each redraw, so row heights and the filter have to be applied again.
    if (view_tick.check_box)
        view_change(view_tick.check_box->isChecked());
    apply_filter();
}

void bw_log_view::filter_changed(QString filter_str)
{
    // Lower-cased here because apply_filter compares against lower-cased details. A filter of
    // spaces alone becomes empty and shows every row again.
    filter = filter_str.simplified().toLower();
    apply_filter();
}

void bw_log_view::apply_filter()
{
    if (!table)
        return;
    for (int row = 0; row < table->rowCount(); ++row)
    {
        if (filter.isEmpty())
        {
            table->setRowHidden(row, false);
            continue;
        }
        // A row without a details item, such as the waiting row, keeps its visibility.
        const QTableWidgetItem* details = table->item(row, 5);
        if (details)
            table->setRowHidden(row, !details->text().toLower().contains(filter));
    }
}

void bw_log_view::view_change(bool ticked)
{
    if (!table)
        return;
    if (ticked)
        table->resizeRowsToContents();
    else
        for (int row = 0; row < table->rowCount(); ++row)
            table->setRowHeight(row, 30);
}

void bw_log_view::reset_table(int rows)
{
    table->clearContents();
    table->setRowCount(0);
    // Sorting stays off until display has filled the rows, which relies on row numbers not
    // changing meanwhile.
    table->setSortingEnabled(false);
    table->setRowCount(rows);
    table->scrollToTop();
}

void bw_log_view::edit_call(QString action)
{
    qDebug() << "got to edit_call in bw log view class";
    if (action != QLatin1String("c") || !table)
        return;
    QStringList rows;
    // Goes through each row of each selected range, joining the texts of its items with tabs and
    // the rows with newlines.
    for (const QTableWidgetSelectionRange& range : table->selectedRanges())
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
        {
            QStringList texts;
            for (int column = 0; column < table->columnCount(); ++column)
                if (const QTableWidgetItem* item = table->item(row, column))
                    texts << item->text();
            rows << texts.join(QLatin1Char('\t'));
        }
    QApplication::clipboard()->setText(rows.join(QLatin1Char('\n')));
}
