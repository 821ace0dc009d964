/*
 * Builds one form field from a tagged text definition, then fills, clears, hides, locks and
 * explains it. build() must run first: it stores `type` and `definition`, which the other methods
 * switch on and read, and creates the widget of that kind. A value goes through set_value(), which
 * calls clear() and then writes to the widget. Spin box, date edit and time edit cannot be empty
 * by nature, so the helpers here mark "no value" by properties on the widget and a blank at its
 * lowest position; signal handlers take the mark off when a real value arrives, and
 * holds_no_value() reads it.
 */
#include "bw_form_control.h"

#include "bw_date_edit.h"
#include "bw_spin_box.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateTime>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

namespace
{

// Upper limits on repeated elements read from one record; elements past a limit are not read.
// max_pass_categories is also the number of rows of that table.
const int max_options = 50;
const int max_pass_categories = 5;
const int max_code_tags = 500;
const int max_list_values = 1000;
const int max_changed_tags = 200;

// Without the selectable and editable flags a cell can only be ticked. set_disabled() gives list
// rows these same flags back when it unlocks them.
const Qt::ItemFlags checkable = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

// A date edit's own lowest date, kept while its minimum is lowered to show "no date".
const char* const lowest_real_date = bw_date_edit::lowest_real_date_property;

// Repeated elements of one key, in order, up to the first missing or empty one.
QStringList read_series(const bw_tag_record& record, const QString& key, int limit)
{
    QStringList values;
    int position = 0;
    // A negative limit reads to the end of the series and 0 reads nothing. The loop does not
    // change `position` itself: it relies on read_tag_at() to move it past the element read.
    while (limit < 0 || values.size() < limit)
    {
        const QString value = record.read_tag_at(key, position);
        if (value.isEmpty())
            break;
        values.append(value);
    }
    return values;
}

// Two digits of hour and two of minute at the start of the text.
bool read_hhmm(const QString& text, QTime& time)
{
    // Only the first four characters count, so "0930" and "093015" both give 09:30.
    if (text.size() < 4)
        return false;
    bool hour_ok = false;
    bool minute_ok = false;
    const int hour = text.mid(0, 2).toInt(&hour_ok, 10);
    const int minute = text.mid(2, 2).toInt(&minute_ok, 10);
    if (!hour_ok || !minute_ok)
        return false;
    // True says only that both parts are numbers: "2575" gives true and an invalid time. Whoever
    // uses the time must test isValid() as well.
    time = QTime(hour, minute, 0);
    return true;
}

// A definition's date: 8 or more characters are yyyyMMdd, a shorter text is a
// number of days from today. An invalid date comes back for what does not read.
QDate definition_date(const QString& text)
{
    if (text.size() >= 8)
        return QDate::fromString(text.left(8), "yyyyMMdd");
    bool ok = false;
    // The number may carry a sign: "-7" is a week ago, "0" is today and "30" is thirty days ahead.
    const int days = text.toInt(&ok, 10);
    return ok ? QDate::currentDate().addDays(days) : QDate();
}

// Ties each kind to the member that holds its widget, for the methods that treat all kinds alike.
// A kind added to build() needs its line here too, or hiding, disabling, reasons and the
// properties set at the end of build() pass it by. The result is null for an unknown kind, so
// callers test it.
QWidget* kind_widget(const bw_form_control& control)
{
    switch (control.type)
    {
    case e_form_control_type::label: return control.text_label;
    case e_form_control_type::group_box: return control.group_box;
    case e_form_control_type::line_edit: return control.line_edit;
    case e_form_control_type::text_edit: return control.text_edit;
    case e_form_control_type::combo_box: return control.combo_box;
    case e_form_control_type::spin_box: return control.spin_box;
    case e_form_control_type::date_edit: return control.date_edit;
    case e_form_control_type::time_edit: return control.time_edit;
    case e_form_control_type::check_box: return control.check_box;
    case e_form_control_type::radio_button: return control.radio_button;
    case e_form_control_type::list_table: return control.list_table;
    case e_form_control_type::pass_category_table: return control.pass_category_table;
    case e_form_control_type::entry_table: return control.entry_table;
    case e_form_control_type::push_button: return control.push_button;
    case e_form_control_type::code_table: return control.code_table;
    case e_form_control_type::tab_widget: return control.tab_widget;
    default: return nullptr;
    }
}

// The list-table look shared by list, entry and code tables.
void set_list_scrolling(QTableWidget* table)
{
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are filled cell by cell by their index; with sorting on, Qt could move a row between
    // two setItem() calls.
    table->setSortingEnabled(false);
    table->setCornerButtonEnabled(false);
    table->setShowGrid(false);
    table->setMinimumHeight(120);
}

// A date edit with a minimum cannot hold "no date": the minimum is lowered to
// show it, and put back as soon as the edit moves to a real date, so reading
// the edit back gives "no date" and never a minimum the user did not choose.
void keep_no_date_below_minimum(QDateEdit* edit)
{
    // Must run after the definition's minimum is set, since this is the value kept as the lowest
    // real date. bw_date_edit::first_date(), set_value() and show_first_value() read it back.
    const QDate minimum = edit->minimumDate();
    edit->setProperty(lowest_real_date, minimum);
    // A minimum at or below "no date" never has to be lowered, so there is nothing to put back.
    if (minimum <= bw_form_control::no_date())
        return;
    QObject::connect(edit, &QDateEdit::dateChanged, edit, [edit, minimum](const QDate& date) {
        // With a minimum of 2027-01-01, a step from "no date" to 1900-01-02 puts the minimum back,
        // and Qt moves the date up to 2027-01-01. The second test makes the handler do nothing
        // once the minimum stands again, also when that move emits dateChanged a second time.
        if (date != bw_form_control::no_date() && edit->minimumDate() < minimum)
            edit->setMinimumDate(minimum);
    });
}

// "No date" shown in words, not as 1 January 1900; a real date at the minimum
// keeps its digits.
void name_no_date(QDateEdit* edit, const QString& text)
{
    if (text.isEmpty())
        return;
    // Qt shows the special text whenever the edit stands at its minimum, so the text may be set
    // only while the date is no_date().
    auto name = [edit, text](const QDate& date) {
        edit->setSpecialValueText(date == bw_form_control::no_date() ? text : QString());
    };
    QObject::connect(edit, &QDateEdit::dateChanged, edit, name);
    // The date already in the edit sent no signal to this handler, so it is named by hand once.
    name(edit->date());
}

// A spin box cannot show a number out of its range, or none: it would show
// its nearest end, a number nobody stored. It shows a blank one step below
// its minimum instead until a number is chosen, and is put back then.
const char* const lowest_real_number = "bw_lowest_real_number";
const char* const holds_no_number = "bw_holds_no_number";

void put_back_range(QSpinBox* spin)
{
    if (!spin->property(holds_no_number).toBool())
        return;
    // The mark goes first: raising the minimum can change the value and so call the handler of
    // keep_no_number_below_minimum(), which must then find nothing left to do.
    spin->setProperty(holds_no_number, false);
    spin->setSpecialValueText(QString());
    spin->setMinimum(spin->property(lowest_real_number).toInt());
}

void show_no_number(QSpinBox* spin, const QString& text)
{
    // Only the first call lowers the minimum. A second one would store the lowered minimum as the
    // real one and go down another step.
    if (!spin->property(holds_no_number).toBool())
    {
        // There is no int below this one to stand for the blank, so the box stays as it is.
        if (spin->minimum() == std::numeric_limits<int>::min())
            return;
        spin->setProperty(lowest_real_number, spin->minimum());
        spin->setProperty(holds_no_number, true);
        spin->setMinimum(spin->minimum() - 1);
    }
    // An empty text would show the number below the minimum.
    spin->setSpecialValueText(text.isEmpty() ? QStringLiteral(" ") : text);
    spin->setValue(spin->minimum());
}

void show_number(QSpinBox* spin, int number, const QString& none_text)
{
    // While the blank is shown the box's own minimum is one too low. For a range of 1 to 10 the
    // blank stands at 0, and a stored 0 must be judged against 1, not against that 0.
    const int lowest =
        spin->property(holds_no_number).toBool() ? spin->property(lowest_real_number).toInt() : spin->minimum();
    if (number < lowest || number > spin->maximum())
    {
        show_no_number(spin, none_text);
        return;
    }
    // Must come before setValue(). Leaving the blank moves the box to its lowest number first, so
    // listeners to valueChanged can hear that number before the one wanted.
    put_back_range(spin);
    spin->setValue(number);
}

// The person steps or types a number: the blank goes.
void keep_no_number_below_minimum(QSpinBox* spin)
{
    // The test against the minimum lets show_no_number() move to the blank without undoing it.
    // With a range of 1 to 10, one step up from the blank at 0 gives 1 and restores the range.
    QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), spin, [spin](int value) {
        if (spin->property(holds_no_number).toBool() && value != spin->minimum())
            put_back_range(spin);
    });
}

void show_no_date(QDateEdit* edit)
{
    // The minimum is lowered before the date is set, or Qt would hold the date at the old minimum.
    if (edit->minimumDate() > bw_form_control::no_date())
        edit->setMinimumDate(bw_form_control::no_date());
    edit->setDate(bw_form_control::no_date());
}

// A time edit cannot show no time: its record holding none, it shows a blank
// at its lowest time (or the definition's text) until a time is set, and
// reading it gives none. A time set by the person or a record puts it back.
const char* const holds_no_time = "bw_holds_no_time";

void put_back_time(QTimeEdit* edit)
{
    if (!edit->property(holds_no_time).toBool())
        return;
    edit->setProperty(holds_no_time, false);
    edit->setSpecialValueText(QString());
}

void show_no_time(QTimeEdit* edit, const QString& text)
{
    // Marked before the time moves. The timeChanged handler of no_time_start ignores a move to the
    // lowest time, so the mark stays.
    edit->setProperty(holds_no_time, true);
    // An empty text would show the lowest time, a time nobody set.
    edit->setSpecialValueText(text.isEmpty() ? QStringLiteral(" ") : text);
    edit->setTime(edit->minimumTime());
}

// A time edit showing none offers its first time when a digit is typed, with
// its first part selected, so what is typed replaces it instead of the blank.
class no_time_start : public QObject
{
public:
    no_time_start(QTimeEdit* edit, const QTime& first) : QObject(edit), edit(edit), first(first)
    {
        edit->installEventFilter(this);
        QObject::connect(edit, &QTimeEdit::timeChanged, this, [edit](const QTime& time) {
            if (time != edit->minimumTime())
                put_back_time(edit);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != edit || event->type() != QEvent::KeyPress || !edit->property(holds_no_time).toBool())
            return false;
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() == 1 && typed.at(0).isDigit())
        {
            // Taken off by hand, because the handler above does not do it when the first time is
            // the edit's lowest. From here on a typed 00:00 is a real time and no longer none.
            put_back_time(edit);
            edit->setTime(first.isValid() ? first : edit->minimumTime());
            edit->setSelectedSection(edit->sectionAt(0));
        }
        // The key goes on to the edit in every case. With a first time of 09:30, a typed 1 finds
        // the hours selected and replaces the 09.
        return false;
    }

private:
    QTimeEdit* edit;
    QTime first;
};

void show_pass_categories(bw_form_control& control, const QString& value)
{
    QTableWidget* table = control.pass_category_table;
    const bw_tag_record categories(value);
    const bw_tag_record& definition = control.definition;
    // Rows count from 0 but the record's keys from 1: row 0 shows "level_1".
    for (int row = 0; row < max_pass_categories && row < table->rowCount(); ++row)
    {
        const bw_tag_record level(categories.get_tag("level_" + QString::number(row + 1)));
        const qint64 access = level.get_tag_int("retake_access", 0);
        QTableWidgetItem* cells[9];
        // build() makes cells only for the rows its definition describes, so a row may have none;
        // each cell is tested before use.
        for (int column = 0; column < 9; ++column)
            cells[column] = table->item(row, column);

        if (cells[0] != nullptr)
            cells[0]->setCheckState(level.get_tag_int("pass") == 1 ? Qt::Checked : Qt::Unchecked);
        if (cells[1] != nullptr)
        {
            // The level holds a colour's key, and control.settings holds its hex value. build()
            // does not fill the settings, so they must be in place before a value is shown. A key
            // without a value leaves the background as it is.
            const QString hex = control.settings.get_tag("colour_" + level.get_tag("colour") + ".value");
            if (!hex.isEmpty())
                cells[1]->setBackground(QColor("#" + hex));
        }
        if (cells[2] != nullptr)
            cells[2]->setText(level.get_tag("result_description"));
        if (cells[3] != nullptr)
        {
            if (access == 0)
                cells[3]->setText(definition.get_tag("retake_yes"));
            else if (access == 1)
                cells[3]->setText(definition.get_tag("retake_no"));
            else if (access == 2)
                cells[3]->setText(definition.get_tag("retake_time"));
        }
        // A number and a period mean something only when retake_access is 2; for other values both
        // cells show a dash and take no input.
        if (access != 2)
        {
            for (int column = 4; column <= 5; ++column)
            {
                if (cells[column] == nullptr)
                    continue;
                cells[column]->setFlags(Qt::NoItemFlags);
                cells[column]->setText(definition.get_tag("retake_time_dash"));
            }
        }
        else
        {
            if (cells[4] != nullptr)
            {
                cells[4]->setFlags(Qt::ItemIsEnabled);
                cells[4]->setText(level.get_tag("retake_time_number"));
            }
            if (cells[5] != nullptr)
            {
                cells[5]->setFlags(Qt::ItemIsEnabled);
                static const char* const period_keys[] = {"retake_days", "retake_weeks", "retake_months",
                                                          "retake_years"};
                // Counts from 1: a stored 3 takes the third key, "retake_months". No stored period
                // counts as 1, and a number outside 1 to 4 shows "error" and never reads past the
                // array.
                const qint64 period = level.get_tag_int("retake_time_period", 1);
                cells[5]->setText(period >= 1 && period <= 4 ? definition.get_tag(period_keys[period - 1])
                                                             : QStringLiteral("error"));
            }
        }
        const bool override_checked = level.get_tag_int("retake_problem_override_verification") == 1;
        if (cells[6] != nullptr)
        {
            cells[6]->setFlags(access != 0 ? checkable : Qt::NoItemFlags);
            cells[6]->setCheckState(override_checked ? Qt::Checked : Qt::Unchecked);
        }
        // The three boxes form a chain: column 6 opens when retake_access is not 0, and columns 7
        // and 8 open only when column 6 is also ticked. A closed box still shows its stored tick.
        const bool problems_open = cells[6] != nullptr && cells[6]->checkState() == Qt::Checked && access != 0;
        const char* const problem_keys[] = {"retake_problem_block_verification_password",
                                            "retake_problem_demand_explanation"};
        for (int column = 7; column <= 8; ++column)
        {
            if (cells[column] == nullptr)
                continue;
            cells[column]->setFlags(problems_open ? checkable : Qt::NoItemFlags);
            cells[column]->setCheckState(level.get_tag_int(problem_keys[column - 7]) == 1 ? Qt::Checked
                                                                                           : Qt::Unchecked);
        }
    }
}

// The display name of a changed field: the field itself, else its base without
// one or two dotted sub-keys, else the raw tag.
QString changed_field_name(const QHash<QString, QString>& code_names, const QString& tag)
{
    // For "title.0.text" it asks for the whole tag, then "title.0", then "title". A tag of two
    // parts is shortened once only, so a lookup of the empty string does not occur.
    const QStringList parts = tag.split(".");
    QString name = code_names.value(tag);
    if (name.isEmpty() && parts.size() >= 2)
        name = code_names.value(parts.mid(0, parts.size() - 1).join("."));
    if (name.isEmpty() && parts.size() >= 3)
        name = code_names.value(parts.mid(0, parts.size() - 2).join("."));
    return name.isEmpty() ? tag : name;
}

void show_change_history(bw_form_control& control, const QString& separator, const QString& value,
                         const QString& key, int count)
{
    QTableWidget* table = control.code_table;
    QStringList entries = value.split(separator);
    // Each entry ends with the separator, so split() leaves an empty piece at the end. Whatever
    // follows the last separator is dropped. An empty value gives one empty piece, and so no
    // entries.
    entries.removeLast();
    table->clearContents();
    table->setRowCount(entries.size());
    table->scrollToTop();
    if (entries.isEmpty())
    {
        // The message for an empty history goes through the same row code as a real entry. It
        // stands as a changed tag, and changed_field_name() returns a tag it has no name for as it
        // is.
        entries.append("<in_username>...</in_username><tag>" + control.definition.get_tag("no_change_data_message")
                       + "</tag>");
        table->setRowCount(1);
    }

    for (int row = 0; row < entries.size(); ++row)
    {
        // Read from the end, so the last entry of the value stands in the first row.
        const bw_tag_record entry(entries.at(entries.size() - 1 - row));

        // A key given by the caller stands in the first column of every row in place of the name
        // stored in the entry.
        QString who = key;
        if (who.isEmpty())
            who = entry.get_tag("in_first_name") + " " + entry.get_tag("in_last_name") + " ("
                  + entry.get_tag("in_username") + ")";
        auto* who_item = new QTableWidgetItem(who);
        who_item->setFlags(Qt::ItemIsEnabled);
        who_item->setTextAlignment(Qt::AlignCenter);
        // For this kind count is no number of rows; only the value -20 matters, and it adds the
        // entry's in_id as a tool tip.
        if (count == -20)
            who_item->setToolTip(entry.get_tag("in_id"));
        table->setItem(row, 0, who_item);

        // A change_date that does not read gives an invalid time, which Qt writes as an empty
        // text, so the row stays and its date cell is blank.
        const QDateTime when = QDateTime::fromString(entry.get_tag("change_date"), "yyyyMMddhhmmss");
        auto* when_item = new QTableWidgetItem(when.toString(control.date_format));
        when_item->setFlags(Qt::ItemIsEnabled);
        table->setItem(row, 1, when_item);

        QString suffix;
        if (entry.data.contains("<cname>"))
        {
            const qint64 version = entry.get_tag_int("version");
            // Versions are stored from 0 and shown from 1: a stored 0 reads "1". A negative one is
            // shown with the definition's word for a preview. The suffix follows each field name
            // of the entry.
            const QString shown_version = version < 0 ? control.definition.get_tag("preview")
                                                      : QString::number(version + 1);
            suffix = " (" + entry.get_tag("cname") + ": " + control.definition.get_tag("version_str") + shown_version
                     + ")";
        }
        QStringList fields;
        for (const QString& tag : read_series(entry, "tag", max_changed_tags))
            fields.append(changed_field_name(control.code_names, tag) + suffix);
        auto* fields_item = new QTableWidgetItem(fields.join(", "));
        fields_item->setFlags(Qt::ItemIsEnabled);
        table->setItem(row, 2, fields_item);
    }
}

// The own tool tip with why after it on a line of its own.
QString tip_with_why(const QString& own, const QString& why)
{
    // The line break goes in only between two texts. An empty reason gives the own tip alone,
    // which is how a caller takes a reason away again.
    return why.isEmpty() || own.isEmpty() ? own + why : own + QLatin1Char('\n') + why;
}

} // namespace

QDate bw_form_control::no_date()
{
    // This date stands for "none" in every date edit built here. set_value() takes only later
    // dates as real, so a stored 1 January 1900 or any day before it is shown as none.
    return QDate(1900, 1, 1);
}

void bw_form_control::build(QWidget* parent, int type_in, QString definition_in)
{
    build(parent, type_in, definition_in, QString());
}

void bw_form_control::build(QWidget* parent, int type_in, QString definition_in, QString object_name)
{
    // Set before any widget is made, because clear(), called below for a time edit, reads both.
    definition = bw_tag_record(definition_in);
    type = type_in;

    const bool visible = definition.get_tag_int("initial_visible", 1) == 1;
    const bool disabled = definition.get_tag_int("initial_disabled", 0) == 1;
    display_level = int(definition.get_tag_int("display_level", 0));
    tagged = int(definition.get_tag_int("tagged", 0));
    const QString caption = definition.get_tag("label");
    const QString tool_tip = definition.get_tag("tool_tip");

    // A definition without a label text makes no label, so every method that touches the label
    // tests it for null.
    if (!caption.isEmpty())
    {
        label = new QLabel(caption, parent);
        label->setVisible(visible);
    }

    // The common steps of every kind but the label and the code table.
    auto prepare = [&](QWidget* widget) {
        widget->setObjectName(object_name);
        widget->setVisible(visible);
        // Locks only the widget; its label keeps its normal look, unlike after set_disabled().
        if (disabled)
            widget->setDisabled(true);
    };
    auto finish = [&](QWidget* widget) {
        if (!tool_tip.isEmpty())
            widget->setToolTip(tool_tip);
    };

    switch (type)
    {
    case e_form_control_type::label:
    {
        text_label = new QLabel(parent);
        text_label->setObjectName(object_name);
        text_label->setVisible(visible);
        text_label->setText(definition.get_tag("text_label"));
        if (definition.get_tag_int("bold") == 1)
        {
            QFont font = text_label->font();
            font.setWeight(75);
            text_label->setFont(font);
        }
        break;
    }
    case e_form_control_type::group_box:
        group_box = new QGroupBox(parent);
        prepare(group_box);
        group_box->setTitle(definition.get_tag("group_box_label"));
        group_box->setCheckable(definition.get_tag_int("checkable", 1) == 1);
        group_box->setFlat(definition.get_tag_int("flat", 1) == 1);
        finish(group_box);
        break;
    case e_form_control_type::line_edit:
    {
        line_edit = new QLineEdit(parent);
        prepare(line_edit);
        const qint64 maximum = definition.get_tag_int("line_edit_max", 0);
        // Limited before the change to int: 50000 becomes 32767, the most a QLineEdit takes. Zero,
        // a negative number or no entry gives 100.
        line_edit->setMaxLength(maximum > 0 ? int(qMin<qint64>(maximum, 32767)) : 100);
        switch (definition.get_tag_int("mask"))
        {
        case 1: line_edit->setEchoMode(QLineEdit::NoEcho); break;
        case 2: line_edit->setEchoMode(QLineEdit::Password); break;
        case 3: line_edit->setEchoMode(QLineEdit::PasswordEchoOnEdit); break;
        default: line_edit->setEchoMode(QLineEdit::Normal); break;
        }
        finish(line_edit);
        break;
    }
    case e_form_control_type::text_edit:
        text_edit = new QTextEdit(parent);
        prepare(text_edit);
        // Pasted text then arrives plain, without fonts or markup.
        text_edit->setAcceptRichText(false);
        text_edit->setMinimumHeight(60);
        finish(text_edit);
        break;
    case e_form_control_type::combo_box:
        combo_box = new QComboBox(parent);
        prepare(combo_box);
        for (const QString& option : read_series(definition, "opt", max_options))
        {
            const bw_tag_record entry(option);
            // The name is shown and the value is kept as the item's data, where set_value() and
            // remove_option() look for it. Qt selects the first item put into an empty box, so a
            // box that should start with none needs clear() or set_value() after this.
            combo_box->addItem(QIcon(), entry.get_tag("name"), entry.get_tag("value"));
        }
        finish(combo_box);
        break;
    case e_form_control_type::spin_box:
        spin_box = new bw_spin_box(parent);
        prepare(spin_box);
        spin_box->set_refusal_text(definition.get_tag("refusal_text"));
        // A definition that gives neither limit leaves a range of 0 to 0, in which no other number
        // can be chosen.
        spin_box->setMaximum(int(definition.get_tag_int("max", 0)));
        spin_box->setMinimum(int(definition.get_tag_int("min", 0)));
        spin_box->setSuffix(definition.get_tag("suffix"));
        keep_no_number_below_minimum(spin_box);
        finish(spin_box);
        break;
    case e_form_control_type::date_edit:
    {
        date_edit = new bw_date_edit(parent);
        prepare(date_edit);
        const QString minimum_text = definition.get_tag("min");
        const QString maximum_text = definition.get_tag("max");
        if (!minimum_text.isEmpty())
        {
            const QDate minimum = definition_date(minimum_text);
            if (minimum.isValid())
                date_edit->setMinimumDate(minimum);
        }
        if (!maximum_text.isEmpty())
        {
            const QDate maximum = definition_date(maximum_text);
            if (maximum.isValid())
                date_edit->setMaximumDate(maximum);
        }
        const QString initial = definition.get_tag("initial");
        QDate initial_date = QDate::currentDate();
        if (!initial.isEmpty())
        {
            initial_date = definition_date(initial);
            // A short initial that is no number falls back to today. One of eight or more
            // characters that is no date sets nothing, and the edit keeps the date it started
            // with.
            if (!initial_date.isValid() && initial.size() < 8)
                initial_date = QDate::currentDate();
        }
        // Follows the minimum and maximum, so a date outside them is brought to the nearer end.
        if (initial_date.isValid())
            date_edit->setDate(initial_date);
        date_edit->setDisplayFormat(definition.get_tag("display_format"));
        // Needed before open_calendar_at_today(), which does nothing for an edit without a popup.
        date_edit->setCalendarPopup(definition.get_tag_int("show_pop_up", 1) == 1);
        keep_no_date_below_minimum(date_edit);
        name_no_date(date_edit, definition.get_tag("no_date_text"));
        date_edit->open_calendar_at_today(no_date());
        date_edit->set_refusal_text(definition.get_tag("refusal_text"));
        finish(date_edit);
        break;
    }
    case e_form_control_type::time_edit:
        time_edit = new QTimeEdit(parent);
        prepare(time_edit);
        time_edit->setDisplayFormat(definition.get_tag("format"));
        {
            QTime first;
            // The result is not tested: a text that does not read leaves the time invalid, and
            // no_time_start then offers the edit's lowest time.
            read_hhmm(definition.get_tag("initial"), first);
            new no_time_start(time_edit, first);
        }
        // Puts in the definition's initial time, and so comes after time_edit is set. With
        // block_clear, or without a valid initial time, the edit keeps the time Qt gave it.
        clear();
        finish(time_edit);
        break;
    case e_form_control_type::check_box:
        check_box = new QCheckBox(definition.get_tag("check_box_label"), parent);
        prepare(check_box);
        finish(check_box);
        break;
    case e_form_control_type::radio_button:
        radio_button = new QRadioButton(definition.get_tag("radio_label"), parent);
        prepare(radio_button);
        finish(radio_button);
        break;
    case e_form_control_type::list_table:
    {
        list_table = new QTableWidget(0, 2, parent);
        prepare(list_table);
        // The hidden column 0 holds each row's code and column 1 its name with the check box. The
        // methods that tick, rename, hide or filter rows find them by that code.
        list_table->setColumnHidden(0, true);
        list_table->setHorizontalHeaderLabels({"value", definition.get_tag("list_label")});
        list_table->horizontalHeader()->setStretchLastSection(true);
        list_table->verticalHeader()->hide();
        set_list_scrolling(list_table);
        list_table->setWordWrap(false);
        const QStringList options = read_series(definition, "opt", max_options);
        list_table->setRowCount(options.size());
        for (int row = 0; row < options.size(); ++row)
        {
            const bw_tag_record option(options.at(row));
            auto* code = new QTableWidgetItem(option.get_tag("value"));
            code->setFlags(Qt::NoItemFlags);
            list_table->setItem(row, 0, code);
            auto* name = new QTableWidgetItem(option.get_tag("name"));
            const QString tooltip = option.get_tag("tooltip");
            if (!tooltip.isEmpty())
                name->setToolTip(tooltip);
            name->setCheckState(Qt::Unchecked);
            name->setFlags(checkable);
            name->setTextAlignment(Qt::AlignVCenter);
            list_table->setItem(row, 1, name);
        }
        list_table->scrollToTop();
        finish(list_table);
        break;
    }
    case e_form_control_type::pass_category_table:
    {
        pass_category_table =
            new bw_table_widget(max_pass_categories, 9, parent, definition.get_tag("header_labels").split("<bw>"), 8,
                                definition.get_tag("content_pass_category_table_widths"));
        prepare(pass_category_table);
        pass_category_table->setColumnHidden(0, false);
        pass_category_table->setSortingEnabled(false);
        pass_category_table->setMinimumHeight(120);
        // One key per column, in column order; the index below is the column number.
        static const char* const tooltip_keys[] = {"row_label_tooltip", "colour_tooltip",    "name_tooltip",
                                                   "retake_tooltip",    "time_tooltip",      "period_tooltip",
                                                   "override_tooltip",  "passwords_tooltip", "explanation_tooltip"};
        // The table has five rows in any case, but only rows with an option get cells.
        const QStringList options = read_series(definition, "opt", max_pass_categories);
        for (int row = 0; row < options.size(); ++row)
        {
            const bw_tag_record option(options.at(row));
            for (int column = 0; column < 9; ++column)
            {
                auto* cell = new QTableWidgetItem(column == 0 ? option.get_tag("row_label") : QString());
                switch (column)
                {
                case 0:
                    cell->setFlags(checkable);
                    cell->setCheckState(Qt::Unchecked);
                    cell->setTextAlignment(Qt::AlignVCenter);
                    break;
                case 1:
                    cell->setFlags(Qt::ItemIsEnabled);
                    cell->setTextAlignment(Qt::AlignVCenter);
                    break;
                case 2:
                    // Keeps the flags of a new item, which include editing, so this text can be
                    // changed in place. The other columns can only be ticked or shown.
                    cell->setTextAlignment(Qt::AlignCenter);
                    break;
                case 3:
                case 4:
                case 5:
                    cell->setFlags(Qt::ItemIsEnabled);
                    cell->setTextAlignment(Qt::AlignCenter);
                    break;
                default:
                    cell->setFlags(checkable);
                    cell->setCheckState(Qt::Unchecked);
                    cell->setTextAlignment(Qt::AlignCenter);
                    break;
                }
                const QString tooltip = definition.get_tag(tooltip_keys[column]);
                if (!tooltip.isEmpty())
                    cell->setToolTip(tooltip);
                pass_category_table->setItem(row, column, cell);
            }
        }
        pass_category_table->scrollToTop();
        finish(pass_category_table);
        break;
    }
    case e_form_control_type::entry_table:
    {
        const qint64 rows = definition.get_tag_int("number_of_rows", 20);
        // The number is held between 0 and 100000 before it becomes an int, so neither a negative
        // nor a huge one reaches the table.
        entry_table = new QTableWidget(int(qBound<qint64>(0, rows, 100000)), 1, parent);
        prepare(entry_table);
        entry_table->setHorizontalHeaderLabels({definition.get_tag("list_label")});
        entry_table->horizontalHeader()->setStretchLastSection(true);
        entry_table->verticalHeader()->hide();
        set_list_scrolling(entry_table);
        entry_table->setWordWrap(false);
        // Each row gets an empty item because set_disabled() can lock only cells that exist.
        for (int row = 0; row < entry_table->rowCount(); ++row)
            entry_table->setItem(row, 0, new QTableWidgetItem(QString()));
        finish(entry_table);
        break;
    }
    case e_form_control_type::push_button:
        push_button = new QPushButton(definition.get_tag("button_label"), parent);
        prepare(push_button);
        // A click then leaves the focus in the field being edited, which gets no focusOutEvent().
        // A date still being typed must therefore be ended through
        // bw_date_edit::end_typing_within() before the fields are read.
        push_button->setFocusPolicy(Qt::NoFocus);
        finish(push_button);
        break;
    case e_form_control_type::code_table:
    {
        // Always built hidden and enabled: its owner shows it to those who may
        // see the change history.
        code_table = new QTableWidget(0, 3, parent);
        code_table->setFocusPolicy(Qt::NoFocus);
        code_table->setObjectName(object_name);
        code_table->setHorizontalHeaderLabels(definition.get_tag("columns").split(","));
        code_table->setVisible(false);
        code_table->horizontalHeader()->setStretchLastSection(true);
        code_table->verticalHeader()->show();
        code_table->setAlternatingRowColors(true);
        set_list_scrolling(code_table);
        code_table->setWordWrap(true);
        code_table->setColumnWidth(0, 220);
        code_table->setColumnWidth(1, 200);
        for (const QString& tag : read_series(definition, "tag", max_code_tags))
        {
            const bw_tag_record entry(tag);
            // Filled here for changed_field_name(), which turns the tags of the change history
            // into names. If a code comes twice, the later name stands.
            code_names.insert(entry.get_tag("code"), entry.get_tag("name"));
        }
        finish(code_table);
        break;
    }
    case e_form_control_type::tab_widget:
        tab_widget = new QTabWidget(parent);
        prepare(tab_widget);
        break;
    default:
        break;
    }
    // The kind and the raw definition go along as properties, so both can be read from the widget
    // alone. An unknown kind has no widget and gets none.
    if (QWidget* widget = kind_widget(*this))
    {
        widget->setProperty(kind_property, type);
        widget->setProperty(definition_property, definition_in);
    }
}

void bw_form_control::set_hidden(bool hidden)
{
    if (label != nullptr)
        label->setVisible(!hidden);
    // Only the owner decides whether the change history is seen; showing the form's fields must
    // not open it. Its label still follows.
    if (type == e_form_control_type::code_table)
        return;
    if (QWidget* widget = kind_widget(*this))
        widget->setVisible(!hidden);
}

void bw_form_control::show_as_sent(QLineEdit* edit, const QString& sent)
{
    if (edit == nullptr || edit->text() == sent)
        return;
    // The cursor keeps its distance from the end, not from the start: with "  abc" and the cursor
    // after the b, "abc" sent back leaves it after the b again. The bound below covers a sent text
    // shorter than that distance.
    const int from_end = edit->text().size() - edit->cursorPosition();
    // Without this, slots on textChanged would take the rewritten text for new input.
    const QSignalBlocker quiet(edit);
    edit->setText(sent);
    edit->setCursorPosition(qBound(0, sent.size() - from_end, sent.size()));
}

void bw_form_control::singular_suffix(QSpinBox* spin_box, const QString& one)
{
    if (!spin_box || one.isEmpty())
        return;
    // The plural is read once, so the suffix must be set before this call. A second call while the
    // value is 1 would take the singular for the plural.
    const QString many = spin_box->suffix();
    auto follow = [spin_box, many, one](int value) { spin_box->setSuffix(value == 1 ? one : many); };
    QObject::connect(spin_box, QOverload<int>::of(&QSpinBox::valueChanged), spin_box, follow);
    // Applied once by hand, since the value already in the box sends no signal.
    follow(spin_box->value());
}

void bw_form_control::explain_disabled(QWidget* widget, const QString& why)
{
    if (!widget)
        return;
    // The own tool tip is kept the first time, so a reason is never added twice.
    static const char* const own_tip = "bw_own_tool_tip";
    QVariant own = widget->property(own_tip);
    // An empty tool tip is still a valid variant once stored. A widget without a tip is therefore
    // not read again later, when its tip already holds a reason.
    if (!own.isValid())
    {
        own = widget->toolTip();
        widget->setProperty(own_tip, own);
    }
    widget->setToolTip(tip_with_why(own.toString(), why));
}

void bw_form_control::explain_disabled_cell(QTableWidgetItem* cell, const QString& why)
{
    if (!cell)
        return;
    // A cell keeps its own tool tip in a role of its own, as a widget does in a property.
    constexpr int own_tip = Qt::UserRole + 71;
    QVariant own = cell->data(own_tip);
    if (!own.isValid())
    {
        own = cell->toolTip();
        cell->setData(own_tip, own);
    }
    cell->setToolTip(tip_with_why(own.toString(), why));
}

void bw_form_control::explain_disabled(const QString& why)
{
    explain_disabled(label, why);
    QWidget* widget = kind_widget(*this);
    explain_disabled(widget, why);
    // An inner widget with a tool tip of its own would show that one and hide the reason given to
    // the box, so each gets the reason as well, at any depth.
    if (group_box && widget == group_box)
        for (QWidget* inner : group_box->findChildren<QWidget*>())
            explain_disabled(inner, why);
}

void bw_form_control::set_disabled(bool disabled)
{
    if (label != nullptr)
        label->setDisabled(disabled);
    switch (type)
    {
    case e_form_control_type::list_table:
        if (list_table == nullptr)
            return;
        // The table stays scrollable; only its check boxes lock.
        list_table->setEnabled(true);
        // The lock sits on the cells that exist now. fill_list() makes new, tickable cells, so a
        // list filled later has to be locked again.
        for (int row = 0; row < list_table->rowCount(); ++row)
        {
            if (QTableWidgetItem* item = list_table->item(row, 1))
                item->setFlags(disabled ? Qt::NoItemFlags : checkable);
        }
        return;
    case e_form_control_type::entry_table:
        if (entry_table == nullptr)
            return;
        entry_table->setEnabled(true);
        for (int row = 0; row < entry_table->rowCount(); ++row)
        {
            // Cells made by set_value() come with a new item's flags, so the lock must be set
            // after the value. A row without an item, as clear() leaves it, is passed over.
            if (QTableWidgetItem* item = entry_table->item(row, 0))
                item->setFlags(disabled ? Qt::NoItemFlags : Qt::ItemIsEditable | Qt::ItemIsEnabled);
        }
        return;
    case e_form_control_type::code_table:
        return;
    default:
        if (QWidget* widget = kind_widget(*this))
            widget->setDisabled(disabled);
        return;
    }
}

void bw_form_control::apply_display_level(int level)
{
    // The field shows from its own level upwards: with a display_level of 2, level 1 hides it and
    // level 2 shows it. Without an entry the level is 0, which only a negative level hides.
    set_hidden(level < display_level);
}

void bw_form_control::hide_and_disable()
{
    set_hidden(true);
    set_disabled(true);
}

void bw_form_control::show_and_enable()
{
    set_hidden(false);
    set_disabled(false);
}

bool bw_form_control::holds_no_value() const
{
    // Only these four kinds can tell "none" from a value; an empty text field or an unticked box
    // counts as holding one.
    switch (type)
    {
    case e_form_control_type::spin_box:
        // Both tests are needed: the blank is the marked box still standing at its lowered
        // minimum.
        return spin_box != nullptr && spin_box->property(holds_no_number).toBool()
               && spin_box->value() == spin_box->minimum();
    case e_form_control_type::date_edit:
        return date_edit != nullptr && date_edit->date() == no_date();
    case e_form_control_type::combo_box:
        return combo_box != nullptr && combo_box->currentIndex() < 0;
    case e_form_control_type::time_edit:
        return time_edit != nullptr && time_edit->property(holds_no_time).toBool()
               && time_edit->time() == time_edit->minimumTime();
    default:
        return false;
    }
}

void bw_form_control::show_first_value()
{
    if (!holds_no_value())
        return;
    switch (type)
    {
    case e_form_control_type::spin_box:
        // The stored number lies one above the blank, so the value changes and the valueChanged
        // handler restores the range. With the box's signals blocked the lowered minimum would
        // stay.
        spin_box->setValue(spin_box->property(lowest_real_number).toInt());
        break;
    case e_form_control_type::date_edit:
    {
        const QDate lowest = date_edit->property(lowest_real_date).toDate();
        // Today, unless the first real date is still to come. The dateChanged handler then puts
        // the minimum back.
        date_edit->setDate(lowest.isValid() && lowest > QDate::currentDate() ? lowest : QDate::currentDate());
        break;
    }
    case e_form_control_type::combo_box:
        if (combo_box->count() > 0)
            combo_box->setCurrentIndex(0);
        break;
    // A time edit stays blank here, though holds_no_value() can be true for it; its first time is
    // offered when a digit is typed.
    default:
        break;
    }
}

bool bw_form_control::is_enabled() const
{
    // Both kinds answer false whatever state their widget is in; set_disabled() never disables the
    // widget of either.
    if (type == e_form_control_type::entry_table || type == e_form_control_type::code_table)
        return false;
    const QWidget* widget = kind_widget(*this);
    return widget != nullptr && widget->isEnabled();
}

void bw_form_control::clear()
{
    // Such a field keeps what it shows, also when set_value() calls this first.
    if (definition.get_tag_int("block_clear") == 1)
        return;
    switch (type)
    {
    case e_form_control_type::label:
        if (text_label != nullptr)
            text_label->clear();
        break;
    case e_form_control_type::line_edit:
        if (line_edit != nullptr)
            line_edit->clear();
        break;
    case e_form_control_type::text_edit:
        if (text_edit != nullptr)
            text_edit->setPlainText(QString());
        break;
    case e_form_control_type::combo_box:
        if (combo_box != nullptr)
            combo_box->setCurrentIndex(-1);
        break;
    case e_form_control_type::spin_box:
        if (spin_box != nullptr)
            show_number(spin_box, 0, definition.get_tag("no_value_text"));
        break;
    case e_form_control_type::date_edit:
        if (date_edit != nullptr)
            show_no_date(date_edit);
        break;
    case e_form_control_type::time_edit:
    {
        QTime initial;
        // Without a valid initial time in the definition the time shown stays as it was.
        if (time_edit != nullptr && read_hhmm(definition.get_tag("initial"), initial) && initial.isValid())
        {
            put_back_time(time_edit);
            time_edit->setTime(initial);
        }
        break;
    }
    case e_form_control_type::check_box:
        if (check_box != nullptr)
            check_box->setChecked(false);
        break;
    case e_form_control_type::radio_button:
        // A radio button cannot be unchecked on its own; checked is its rest.
        if (radio_button != nullptr)
            radio_button->setChecked(true);
        break;
    case e_form_control_type::list_table:
        if (list_table == nullptr)
            break;
        for (int row = 0; row < list_table->rowCount(); ++row)
        {
            if (QTableWidgetItem* item = list_table->item(row, 1))
                item->setCheckState(Qt::Unchecked);
        }
        break;
    case e_form_control_type::pass_category_table:
        if (pass_category_table == nullptr)
            break;
        for (int row = 0; row < pass_category_table->rowCount(); ++row)
        {
            if (QTableWidgetItem* item = pass_category_table->item(row, 0))
                item->setCheckState(Qt::Unchecked);
            if (QTableWidgetItem* item = pass_category_table->item(row, 1))
                item->setBackground(QColor("#ffffff"));
            // The other columns are left to show_pass_categories(), which writes them from the new
            // value.
            if (QTableWidgetItem* item = pass_category_table->item(row, 2))
                item->setText(QString());
        }
        break;
    case e_form_control_type::entry_table:
        if (entry_table != nullptr)
            entry_table->clearContents();
        break;
    case e_form_control_type::code_table:
        if (code_table != nullptr)
            code_table->clearContents();
        break;
    default:
        break;
    }
}

void bw_form_control::set_value(QString separator, QString value)
{
    // With a count of 0 an entry table ends up without rows; its values need the call that takes a
    // key and a count.
    set_value(separator, value, QString(), 0);
}

void bw_form_control::set_value(QString separator, QString value, QString key)
{
    set_value(separator, value, key, 0);
}

void bw_form_control::set_value(QString separator, QString value, QString key, int count)
{
    // What key and count mean depends on the kind. For a list or entry table key names the
    // repeated element, for the code table it is the name shown in each row. count is the number
    // of rows of an entry table and a switch for the code table.
    clear();
    switch (type)
    {
    case e_form_control_type::label:
        // A value shown in a label is data, often a server's: never markup.
        if (text_label != nullptr)
        {
            text_label->setTextFormat(Qt::PlainText);
            text_label->setText(value + definition.get_tag("suffix"));
        }
        break;
    case e_form_control_type::group_box:
        if (group_box != nullptr)
            group_box->setChecked(value == "1");
        break;
    case e_form_control_type::line_edit:
        if (line_edit != nullptr)
            line_edit->setText(value);
        break;
    case e_form_control_type::text_edit:
        if (text_edit != nullptr)
            text_edit->setPlainText(value);
        break;
    case e_form_control_type::combo_box:
        // A value that no option holds gives -1, which selects nothing. Case matters: "a" does not
        // find "A".
        if (combo_box != nullptr)
            combo_box->setCurrentIndex(combo_box->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
        break;
    case e_form_control_type::spin_box:
        if (spin_box != nullptr)
        {
            // A value that is not a number counts as 0.
            bool ok = false;
            const int number = value.toInt(&ok, 10);
            // "abc" counts as 0: in a range of 0 to 10 it shows 0, in one of 1 to 10 it shows the
            // blank. A number too large for an int does not read either and takes the same way.
            show_number(spin_box, ok ? number : 0, definition.get_tag("no_value_text"));
        }
        break;
    case e_form_control_type::date_edit:
        if (date_edit != nullptr)
        {
            // A date out of the edit's range would show as its nearest end, a
            // date nobody stored: it shows none instead.
            const QDate date = value.size() >= 8 ? QDate::fromString(value.left(8), "yyyyMMdd") : QDate();
            // The edit's own minimum may be lowered at this point, since clear() has just shown
            // "no date"; the stored lowest date is the true limit.
            QDate lowest = date_edit->property(lowest_real_date).toDate();
            if (!lowest.isValid())
                lowest = date_edit->minimumDate();
            if (date.isValid() && date > no_date() && date >= lowest && date <= date_edit->maximumDate())
                date_edit->setDate(date);
            else
                show_no_date(date_edit);
        }
        break;
    case e_form_control_type::time_edit:
    {
        if (time_edit == nullptr)
            break;
        // No time, or one that does not read as hours and minutes: it shows none.
        QTime time;
        if (read_hhmm(value, time) && time.isValid())
        {
            put_back_time(time_edit);
            time_edit->setTime(time);
        }
        else
            show_no_time(time_edit, definition.get_tag("no_value_text"));
        break;
    }
    case e_form_control_type::check_box:
        if (check_box != nullptr)
            check_box->setChecked(value == "1");
        break;
    case e_form_control_type::radio_button:
        if (radio_button != nullptr)
            radio_button->setChecked(value == "1");
        break;
    case e_form_control_type::list_table:
    {
        if (list_table == nullptr)
            break;
        // Rows are only ever ticked from here on. Old ticks go because clear() ran first; in a
        // field with block_clear they stay and the new ones are added.
        const bw_tag_record record(value);
        auto check_row = [this](int row) {
            if (QTableWidgetItem* item = list_table->item(row, 1))
                item->setCheckState(Qt::Checked);
        };
        // Here each row's code is itself a tag name in the record, and any value but 0 ticks the
        // row.
        if (key == "check_for_tags")
        {
            for (int row = 0; row < list_table->rowCount(); ++row)
            {
                const QTableWidgetItem* code = list_table->item(row, 0);
                if (code != nullptr && record.get_tag_int(code->text()) != 0)
                    check_row(row);
            }
            break;
        }
        for (const QString& wanted : read_series(record, key, max_list_values))
        {
            int found = -1;
            // All codes are tried before any name, so a text that is the code in one row and the
            // name in another ticks the row with the code. A text found in neither column is
            // passed over.
            for (int column = 0; column <= 1 && found < 0; ++column)
            {
                for (int row = 0; row < list_table->rowCount(); ++row)
                {
                    const QTableWidgetItem* cell = list_table->item(row, column);
                    if (cell != nullptr && cell->text() == wanted)
                    {
                        found = row;
                        break;
                    }
                }
            }
            if (found >= 0)
                check_row(found);
        }
        break;
    }
    case e_form_control_type::pass_category_table:
        if (pass_category_table != nullptr)
            show_pass_categories(*this, value);
        break;
    case e_form_control_type::entry_table:
    {
        if (entry_table == nullptr)
            break;
        // The table gets exactly this many rows: values past the count are not read, and rows past
        // the values get an empty cell. A negative count gives no rows; passed on as it is, it
        // would lift the limit in read_series().
        const int rows = qMax(0, count);
        QStringList values = read_series(bw_tag_record(value), key, rows);
        // Sorted by character code, not by language: "Zoe" comes before "adam" and "10" before
        // "9".
        std::sort(values.begin(), values.end());
        entry_table->clearContents();
        entry_table->setRowCount(rows);
        entry_table->scrollToTop();
        for (int row = 0; row < rows; ++row)
            entry_table->setItem(row, 0, new QTableWidgetItem(values.value(row)));
        break;
    }
    case e_form_control_type::code_table:
        if (code_table != nullptr)
            show_change_history(*this, separator, value, key, count);
        break;
    default:
        break;
    }
}

void bw_form_control::add_option(QString value, QString option)
{
    if (type != e_form_control_type::combo_box || combo_box == nullptr || option.isEmpty())
        return;
    // `option` is a tagged record from which only the name is taken; the value kept as the item's
    // data comes from the first argument.
    combo_box->addItem(QIcon(), bw_tag_record(option).get_tag("name"), value);
}

void bw_form_control::set_option_name(QString value, QString name)
{
    if (type == e_form_control_type::combo_box && combo_box != nullptr)
    {
        for (int index = 0; index < combo_box->count(); ++index)
        {
            const QVariant data = combo_box->itemData(index, Qt::UserRole);
            // An item without data would read as an empty text and match an empty value, so it is
            // left out first.
            if (data.isValid() && data.toString() == value)
            {
                combo_box->setItemText(index, name);
                return;
            }
        }
    }
    else if (type == e_form_control_type::list_table && list_table != nullptr)
    {
        for (int row = 0; row < list_table->rowCount(); ++row)
        {
            const QTableWidgetItem* code = list_table->item(row, 0);
            if (code == nullptr || code->text() != value)
                continue;
            // Only the shown name changes; the code and the tick stay, and so does what the row
            // stands for. The first row with the code is the only one renamed.
            if (QTableWidgetItem* item = list_table->item(row, 1))
                item->setText(name);
            return;
        }
    }
}

void bw_form_control::remove_option(const QString& value)
{
    if (type == e_form_control_type::combo_box && combo_box != nullptr)
    {
        const int index = combo_box->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            combo_box->removeItem(index);
    }
    else if (type == e_form_control_type::list_table && list_table != nullptr)
    {
        for (int row = 0; row < list_table->rowCount(); ++row)
        {
            // A list row is hidden, not taken out, so row numbers and its tick stay.
            // filter_list_rows() decides anew for each row and may show it again, so it must run
            // before this.
            const QTableWidgetItem* code = list_table->item(row, 0);
            if (code != nullptr && code->text() == value)
                list_table->setRowHidden(row, true);
        }
    }
}

void bw_form_control::fill_list(QStringList entries, QString key)
{
    if (type != e_form_control_type::list_table || list_table == nullptr)
        return;
    // The old cells go, and their ticks with them; the ticks have to be set again through
    // set_value().
    list_table->clearContents();
    list_table->setRowCount(entries.size());
    list_table->scrollToTop();
    for (int row = 0; row < entries.size(); ++row)
    {
        const bw_tag_record entry(entries.at(row));
        // `key` names the tag that holds a row's code, so records of different sorts can fill the
        // same list; the name always comes from "name".
        auto* code = new QTableWidgetItem(entry.get_tag(key));
        code->setFlags(Qt::NoItemFlags);
        list_table->setItem(row, 0, code);
        auto* name = new QTableWidgetItem(entry.get_tag("name"));
        name->setCheckState(Qt::Unchecked);
        name->setFlags(checkable);
        list_table->setItem(row, 1, name);
    }
}

void bw_form_control::filter_list_rows(QString available, QString rights, int user_type)
{
    if (type != e_form_control_type::list_table || list_table == nullptr)
        return;
    const bw_tag_record offered(available);
    const bw_tag_record granted(rights);
    for (int row = 0; row < list_table->rowCount(); ++row)
    {
        const QTableWidgetItem* code_item = list_table->item(row, 0);
        if (code_item == nullptr)
            continue;
        const QString code = code_item->text();
        // A row must be offered to be seen at all; the rights can only hide more.
        bool hide = offered.get_tag_int(code) == 0;
        // The value needed and the value granted must be equal: with "x_needed" at 2, a right x of
        // 2 shows row x and one of 1 or 3 hides it. Empty rights or a user_type of 5 skip this
        // test.
        if (!hide && !rights.isEmpty() && user_type != 5)
            hide = offered.get_tag_int(code + "_needed") != granted.get_tag_int(code);
        list_table->setRowHidden(row, hide);
    }
}
