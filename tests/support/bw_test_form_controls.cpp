/*
 * Finds the form controls in a widget tree by the kind property they carry, and tests that such a
 * control can show what a record stores. The check rebuilds a control from its definition, gives
 * it awkward stored values one at a time, reads back what the widget displays and compares that
 * with an answer worked out from the widget's own limits. The window's own widgets are only read,
 * and no state is kept between calls.
 */
#include "bw_test_form_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimeEdit>

#include "bw_form_control.h"

namespace
{
// Serves both for parsing stored dates and for writing shown ones, so the two sides of a
// comparison have the same form.
const char* const date_form = "yyyyMMdd";

// QAbstractSpinBox takes in number, date and time edits alike, as they all derive from it.
bool is_input(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
           || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
           || qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget);
}

// The range a date edit keeps for real dates (its minimum is lowered while it shows none).
void date_range(const QDateEdit* edit, QDate& lowest, QDate& highest)
{
    // An edit without the property yields an invalid date here, and its own minimum is then the
    // real one.
    lowest = edit->property("bw_lowest_real_date").toDate();
    if (!lowest.isValid())
        lowest = edit->minimumDate();
    highest = edit->maximumDate();
}

// A twin of the control, built from its definition alone.
struct twin
{
    // Declared before the control, so it is destroyed after it: the widgets built under the parent
    // still exist while the control is torn down.
    QWidget parent;
    bw_form_control control;
    twin(int kind, const QString& definition) { control.build(&parent, kind, definition); }
    QWidget* widget() const
    {
        // The search goes through all levels and stops at the first widget that carries a kind,
        // passing over others built along with it.
        for (QWidget* widget : parent.findChildren<QWidget*>())
        {
            if (widget->property(bw_form_control::kind_property).isValid())
                return widget;
        }
        // Reached when the definition gave no widget with a kind; the caller has to test for null.
        return nullptr;
    }
};
} // namespace

QList<bw_test_form_controls::control> bw_test_form_controls::of(QWidget* root)
{
    QList<control> found;
    if (!root)
        return found;
    for (QWidget* widget : root->findChildren<QWidget*>())
    {
        // Validity is tested, not the number, so a kind of 0 still counts as a control.
        const QVariant kind = widget->property(bw_form_control::kind_property);
        if (!kind.isValid())
            continue;
        control item;
        item.key = widget->objectName();
        item.kind = kind.toInt();
        item.definition = widget->property(bw_form_control::definition_property).toString();
        // Held as a QPointer, which turns null if the window deletes the widget; the key and
        // definition are copies and stay usable.
        item.widget = widget;
        found.append(item);
    }
    return found;
}

QStringList bw_test_form_controls::left_out(QWidget* root, const bw_tag_record& spec)
{
    QStringList missed;
    if (!root)
        return missed;
    for (QWidget* widget : root->findChildren<QWidget*>())
    {
        const QString name = widget->objectName();
        // Names starting with qt_ are those Qt gives to its own inner widgets, such as a spin
        // box's line.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !is_input(widget))
            continue;
        // An inner widget of a control (a spin box's line) is the control's.
        if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) || qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        // A name unknown to the specification is no control, and a widget with a kind is already
        // returned by of(). What remains is defined but carries no kind.
        if (spec.get_tag(name).isEmpty() || widget->property(bw_form_control::kind_property).isValid())
            continue;
        missed.append(name);
    }
    return missed;
}

QString bw_test_form_controls::shown_value(QWidget* widget)
{
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
    {
        // With this property set, the minimum stands for "no number". A minimum of -1 then reads
        // as empty, while without the property it reads as "-1".
        if (spin->property("bw_holds_no_number").toBool() && spin->value() == spin->minimum())
            return QString();
        return QString::number(spin->value());
    }
    if (auto* time = qobject_cast<QTimeEdit*>(widget))
        return time->time().toString(QStringLiteral("hhmm"));
    if (auto* date = qobject_cast<QDateEdit*>(widget))
        return date->date() == bw_form_control::no_date() ? QString() : date->date().toString(date_form);
    // The entry's data is compared with the record, not its label; index -1 means nothing is
    // chosen.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
    if (auto* check = qobject_cast<QCheckBox*>(widget))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* radio = qobject_cast<QRadioButton*>(widget))
        return radio->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->toPlainText();
    return QString();
}

QStringList bw_test_form_controls::awkward_values(int kind, const bw_tag_record& definition)
{
    switch (kind)
    {
    case e_form_control_type::line_edit:
        // A text longer than the line takes is cut to it, as the line has always done.
        return {QString(), QStringLiteral("Plain name")};
    case e_form_control_type::text_edit:
        return {QString(), QStringLiteral("one\ntwo")};
    case e_form_control_type::spin_box:
    {
        // With min 1 and max 10 this tries empty, "0", "ten", "0", "1", "10" and "11": both limits
        // and the first number beyond each.
        const int minimum = int(definition.get_tag_int("min", 0));
        const int maximum = int(definition.get_tag_int("max", 0));
        return {QString(),
                QStringLiteral("0"),
                QStringLiteral("ten"),
                QString::number(minimum - 1),
                QString::number(minimum),
                QString::number(maximum),
                QString::number(maximum + 1)};
    }
    case e_form_control_type::date_edit:
        // "20191345" has the right length but month 13, and the first eight characters of
        // "2019-05-01" do not fit yyyyMMdd, so neither gives a date.
        return {QString(),           QStringLiteral("0"),        QStringLiteral("19000101"), QStringLiteral("18991231"),
                QStringLiteral("20191345"), QStringLiteral("2019-05-01"), QStringLiteral("19990630"),
                QStringLiteral("20270501"), QStringLiteral("21000102")};
    case e_form_control_type::combo_box:
    {
        QStringList values = {QString(), QStringLiteral("0"), QStringLiteral("bw_not_listed"), QStringLiteral("-1")};
        // The first option's value is added so that the list also holds a choice the menu does
        // offer.
        int position = 0;
        const QString first = bw_tag_record(definition.read_tag_at(QStringLiteral("opt"), position)).get_tag("value");
        if (!first.isEmpty())
            values.append(first);
        return values;
    }
    case e_form_control_type::check_box:
    case e_form_control_type::radio_button:
        return {QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    case e_form_control_type::group_box:
        // Without a tick there is nothing to store, so the check's loop does not run. A definition
        // lacking the tag counts as checkable.
        return definition.get_tag_int("checkable", 1) == 1
                   ? QStringList{QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}
                   : QStringList();
    case e_form_control_type::time_edit:
        // shown_value has no empty answer for a time edit, so the list holds real times only.
        return {QStringLiteral("0000"), QStringLiteral("0930"), QStringLiteral("2359")};
    default:
        return {};
    }
}

bool bw_test_form_controls::shows(int kind, const bw_tag_record& definition, const QString& stored,
                                  const QString& shown)
{
    Q_UNUSED(definition);
    switch (kind)
    {
    case e_form_control_type::line_edit:
    case e_form_control_type::text_edit:
        return shown == stored;
    // expected_shown passes tick values through unchanged; here "2" and the empty value both
    // become "0".
    case e_form_control_type::check_box:
    case e_form_control_type::radio_button:
    case e_form_control_type::group_box:
        // Checked when "1", the rule of every tick.
        return shown == (stored == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0"));
    case e_form_control_type::time_edit:
        // Hours and minutes alone are compared, so a stored "093000" agrees with a shown "0930".
        return shown == stored.left(4);
    default:
        return shown == stored;
    }
}

QStringList bw_test_form_controls::check_shows_what_it_holds(const control& item)
{
    QStringList findings;
    const bw_tag_record definition(item.definition);
    for (const QString& stored : awkward_values(item.kind, definition))
    {
        // A new twin for each value, so that nothing left by the previous one can affect the
        // result.
        twin made(item.kind, item.definition);
        QWidget* widget = made.widget();
        if (!widget)
        {
            // The other values would fail in the same way, so one finding is enough.
            findings.append(item.key + QStringLiteral(": no widget built from its definition"));
            break;
        }
        made.control.set_value(QString(), stored);
        const QString shown = shown_value(widget);
        // What the control can show decides what it must show.
        const QString expected = expected_shown(widget, stored);
        // The three texts go into the message in a single arg() call, so a "%1" inside a stored
        // value is not taken for a placeholder.
        if (!shows(item.kind, definition, expected, shown))
            findings.append(QStringLiteral("%1 stored \"%2\" shows \"%3\"").arg(item.key, stored.left(40), shown.left(40)));
    }
    return findings;
}

QString bw_test_form_controls::expected_shown(QWidget* widget, const QString& stored)
{
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
    {
        bool ok = false;
        const int number = stored.toInt(&ok);
        const int lowest = spin->property("bw_holds_no_number").toBool() ? spin->property("bw_lowest_real_number").toInt()
                                                                         : spin->minimum();
        // Text that is no number counts as 0. For "ten", a range of 0 to 10 expects "0", while 1
        // to 10 expects an empty value.
        const int value = ok ? number : 0;
        return value >= lowest && value <= spin->maximum() ? QString::number(value) : QString();
    }
    if (auto* date = qobject_cast<QDateEdit*>(widget))
    {
        QDate lowest;
        QDate highest;
        date_range(date, lowest, highest);
        // Characters after the eighth are ignored, so a date followed by a time still counts.
        const QDate day = QDate::fromString(stored.left(8), date_form);
        return day.isValid() && day > bw_form_control::no_date() && day >= lowest && day <= highest
                   ? day.toString(date_form)
                   : QString();
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->findData(stored, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0 ? stored : QString();
    // Texts, ticks and times come back as stored; shows() applies the rules for ticks and times.
    return stored;
}
