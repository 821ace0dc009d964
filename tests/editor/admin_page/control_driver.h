#pragma once

// A form control changed as a person changes it: a tick clicked on its box, a
// menu stepped with the arrow keys, a number or text typed, a day picked in a
// date's calendar, a time stepped; and what the page queued for it.

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QWheelEvent>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include "bw_admin_page.h"
#include "bw_test_form_controls.h"

namespace control_driver
{
// The view tab's control of a record key, as the page itself names it.
struct view_control_of_page : bw_admin_page
{
    using bw_admin_page::view_control;
};

inline const bw_form_control* view_control_of(const bw_admin_page* page, const QString& key)
{
    return (page->*(&view_control_of_page::view_control))(key);
}

// True when `widget` is one of the control's inputs; its tables of rows
// count only when `with_tables` is set.
inline bool holds_widget(const bw_form_control& control, const QWidget* widget, bool with_tables = false)
{
    QList<const QWidget*> own = {control.line_edit.data(), control.text_edit.data(),  control.combo_box.data(),
                                 control.spin_box.data(),  control.date_edit.data(),  control.time_edit.data(),
                                 control.check_box.data(), control.radio_button.data(), control.group_box.data()};
    if (with_tables)
        own << control.list_table.data() << control.pass_category_table.data();
    return widget && own.contains(widget);
}

enum class outcome
{
    not_possible, // hidden, greyed or read-only: a person cannot change it now
    changed,      // it shows another value
    refused       // the change was made and the control shows what it showed before
};

// A list of ticks: the ids (first column) of its ticked rows, in order; a
// row hidden for the record's type keeps its tick, and counts.
inline QTableWidget* tick_list(QWidget* widget)
{
    auto* table = qobject_cast<QTableWidget*>(widget);
    return table && widget->property(bw_form_control::kind_property).toInt() == e_form_control_type::list_table ? table
                                                                                                              : nullptr;
}

inline QString ticked_ids(QTableWidget* table)
{
    QStringList ids;
    for (int row = 0; row < table->rowCount(); ++row)
    {
        const QTableWidgetItem* code = table->item(row, 0);
        const QTableWidgetItem* tick = table->item(row, 1);
        if (code && tick && tick->checkState() == Qt::Checked)
            ids.append(code->text());
    }
    ids.sort();
    return ids.join(QLatin1Char(','));
}

// What the control shows, in the form its record stores it; a text as the page keeps it.
inline QString shown(QWidget* widget)
{
    if (QTableWidget* table = tick_list(widget))
        return ticked_ids(table);
    const QString value = bw_test_form_controls::shown_value(widget);
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget))
        return value.simplified();
    return value;
}

// A value as the control would compare it with what it shows.
inline QString as_compared(QWidget* widget, const QString& value)
{
    if (tick_list(widget))
    {
        QStringList rows;
        QString tag;
        if (!bw_three_way_merge::read_list(QString(), value, rows, tag))
        {
            // A list of rights: an element per row, ticked when not 0.
            rows.clear();
            static const QRegularExpression element(QStringLiteral("<([A-Za-z0-9_]+)>([^<]*)</\\1>"));
            for (auto match = element.globalMatch(value); match.hasNext();)
            {
                const QRegularExpressionMatch row = match.next();
                if (!row.captured(2).trimmed().isEmpty() && row.captured(2).trimmed() != QLatin1String("0"))
                    rows.append(row.captured(1));
            }
        }
        rows.sort();
        return rows.join(QLatin1Char(','));
    }
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget))
        return value.simplified();
    if (qobject_cast<QTimeEdit*>(widget))
        return value.left(4);
    // A tick whose key is stored as "yes" or "no" (a role seeing a course).
    if (qobject_cast<QCheckBox*>(widget) && (value == QLatin1String("yes") || value == QLatin1String("no")))
        return value == QLatin1String("yes") ? QStringLiteral("1") : QStringLiteral("0");
    return value;
}

inline void click_at(QWidget* widget, const QPoint& at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Clicks a tick box or round button on its square, where a person aims.
inline void click_indicator(QAbstractButton* button, QStyle::SubElement element)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect square = button->style()->subElementRect(element, &option, button);
    click_at(button, square.isEmpty() ? button->rect().center() : square.center());
}

// Ticks a checkable group box's own box.
inline void click_group_tick(QGroupBox* box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = Qt::Alignment(box->alignment());
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxCheckBox;
    if (!box->title().isEmpty())
        option.subControls |= QStyle::SC_GroupBoxLabel;
    option.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QRect check = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, box);
    click_at(box, check.center());
}

// A text of the kind the field's name asks for, the n-th of them.
inline QString text_for(const QString& name, int n)
{
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("email")))
        return QStringLiteral("checked%1@example.org").arg(n);
    if (lower.contains(QLatin1String("username")) || lower.contains(QLatin1String("user_name")))
        return QStringLiteral("checked%1").arg(n);
    if (lower.contains(QLatin1String("phone")) || lower.contains(QLatin1String("number")))
        return QStringLiteral("55501%1").arg(n);
    // Lower case, as a person in a hurry types: a rule that changes it shows.
    return QStringLiteral("checked value %1").arg(n);
}

// Clicks a date edit's calendar arrow, where a person opens its calendar.
inline void open_calendar(QDateEdit* edit)
{
    QStyleOptionComboBox option;
    option.initFrom(edit);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = edit->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, edit);
    click_at(edit, arrow.center());
}

// Picks a day of the month the date's calendar shows that it does not hold now.
inline bool pick_day(QDateEdit* edit, const QStringList& avoid)
{
    open_calendar(edit);
    QCalendarWidget* calendar = edit->calendarWidget();
    if (!calendar || !QTest::qWaitFor([calendar] { return calendar->isVisible(); }, 5000))
        return false;
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return false;
    QAbstractItemModel* model = view->model();
    for (int day : {12, 13, 14, 11, 10, 15})
    {
        const QDate date(calendar->yearShown(), calendar->monthShown(), day);
        if (avoid.contains(date.toString(QStringLiteral("yyyyMMdd"))) || date < calendar->minimumDate()
            || date > calendar->maximumDate())
            continue;
        // The middle rows hold the middle of the month shown.
        for (int row = 2; row < model->rowCount(); ++row)
        {
            for (int column = 0; column < model->columnCount(); ++column)
            {
                const QModelIndex index = model->index(row, column);
                if (model->data(index).toInt() != day)
                    continue;
                click_at(view->viewport(), view->visualRect(index).center());
                (void)QTest::qWaitFor([calendar] { return !calendar->isVisible(); }, 5000);
                return true;
            }
        }
    }
    QTest::keyClick(calendar, Qt::Key_Escape);
    return false;
}

// The tabs that hide a control (a role's tab among others) chosen by a click
// on each, the outermost first.
inline void raise_tabs(QWidget* widget)
{
    QList<QPair<QTabWidget*, int>> clicks;
    for (QWidget* inner = widget; inner && inner->parentWidget(); inner = inner->parentWidget())
    {
        auto* stack = qobject_cast<QStackedWidget*>(inner->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(inner) >= 0 && tabs->currentWidget() != inner)
            clicks.prepend({tabs, tabs->indexOf(inner)});
    }
    for (const auto& click : qAsConst(clicks))
    {
        if (!click.first->isVisible() || !click.first->isTabEnabled(click.second))
            return;
        QTabBar* bar = click.first->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(click.second).center());
        QApplication::processEvents();
    }
}

// Changes the control as a person does, to a value it does not show now and
// none of `avoid` where it can. `n` numbers the texts typed.
inline outcome act(QWidget* widget, const QStringList& avoid, int n)
{
    if (widget && !widget->isVisible())
        raise_tabs(widget);
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return outcome::not_possible;
    const QString before = shown(widget);
    if (auto* check = qobject_cast<QCheckBox*>(widget))
        click_indicator(check, QStyle::SE_CheckBoxIndicator);
    else if (auto* radio = qobject_cast<QRadioButton*>(widget))
    {
        if (radio->isChecked())
            return outcome::not_possible;
        click_indicator(radio, QStyle::SE_RadioButtonIndicator);
    }
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
    {
        if (!group->isCheckable())
            return outcome::not_possible;
        click_group_tick(group);
    }
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
    {
        const int count = combo->count();
        int target = -1;
        for (int step = 1; step <= count && target < 0; ++step)
        {
            const int index = combo->currentIndex() < 0 ? step - 1 : (combo->currentIndex() + step) % count;
            const QString data = combo->itemData(index).toString();
            if (index != combo->currentIndex() && !avoid.contains(data) && (combo->model()->flags(combo->model()->index(index, 0)) & Qt::ItemIsEnabled))
                target = index;
        }
        if (target < 0)
            return outcome::not_possible;
        // Reached with the Tab key, then stepped with the arrow keys, as a
        // person with the menu closed does.
        if (!combo->hasFocus())
        {
            QApplication::setActiveWindow(combo->window());
            combo->setFocus(Qt::TabFocusReason);
        }
        for (int guard = 0; guard < 2 * count + 2 && combo->currentIndex() != target; ++guard)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
    {
        const int lowest = spin->property("bw_holds_no_number").toBool() ? spin->property("bw_lowest_real_number").toInt()
                                                                          : spin->minimum();
        int target = lowest - 1;
        for (int candidate : {lowest + 1, lowest + 2, lowest, lowest + 3, (lowest + spin->maximum()) / 2, spin->maximum()})
        {
            if (candidate >= lowest && candidate <= spin->maximum() && QString::number(candidate) != before
                && !avoid.contains(QString::number(candidate)))
            {
                target = candidate;
                break;
            }
        }
        if (target < lowest)
            return outcome::not_possible;
        click_at(spin, spin->rect().center());
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::number(target));
        QTest::keyClick(spin, Qt::Key_Return);
    }
    else if (auto* time = qobject_cast<QTimeEdit*>(widget))
    {
        click_at(time, time->rect().center());
        QTest::keyClick(time, Qt::Key_Up);
    }
    else if (auto* date = qobject_cast<QDateEdit*>(widget))
    {
        if (!pick_day(date, QStringList(avoid) << before))
            return outcome::not_possible;
    }
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
    {
        if (line->isReadOnly())
            return outcome::not_possible;
        // A line of labelled fields ("Label:value,Label:value,..."): the
        // second field's value retyped, the labels kept.
        QStringList fields = before.split(QLatin1Char(','));
        const bool labelled = fields.size() >= 3 && fields.at(0).contains(QLatin1Char(':'))
                              && fields.at(1).contains(QLatin1Char(':'));
        auto typed = [&](int number) {
            const QString value = text_for(widget->objectName(), number);
            if (!labelled)
                return value;
            fields[1] = fields.at(1).section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + value;
            return fields.join(QLatin1Char(','));
        };
        QString text = typed(n);
        for (int more = 1; avoid.contains(text) || text == before; ++more)
            text = typed(n + 100 * more);
        click_at(line, line->rect().center());
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, text);
        // Done with the field.
        QTest::keyClick(line, Qt::Key_Return);
    }
    else if (auto* box = qobject_cast<QTextEdit*>(widget))
    {
        if (box->isReadOnly())
            return outcome::not_possible;
        QString text = QStringLiteral("Checked text %1").arg(n);
        click_at(box->viewport(), box->viewport()->rect().center());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    else if (QTableWidget* table = tick_list(widget))
    {
        // The first row whose tick gives a list not to avoid.
        QTableWidgetItem* target = nullptr;
        for (int row = 0; row < table->rowCount() && !target; ++row)
        {
            QTableWidgetItem* tick = table->item(row, 1);
            const QTableWidgetItem* code = table->item(row, 0);
            if (!tick || !code || table->isRowHidden(row) || !(tick->flags() & Qt::ItemIsUserCheckable)
                || !(tick->flags() & Qt::ItemIsEnabled))
                continue;
            QStringList ids = before.split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (ids.contains(code->text()))
                ids.removeAll(code->text());
            else
                ids.append(code->text());
            ids.sort();
            if (!avoid.contains(ids.join(QLatin1Char(','))))
                target = tick;
        }
        if (!target)
            return outcome::not_possible;
        table->scrollToItem(target);
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.rect = table->visualItemRect(target);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.checkState = target->checkState();
        const QRect square = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
        click_at(table->viewport(), square.isValid() && !square.isEmpty() ? square.center() : option.rect.center());
    }
    else
        return outcome::not_possible;
    QApplication::processEvents();
    return shown(widget) != before ? outcome::changed : outcome::refused;
}

// A menu, number, time or date turned with the mouse wheel over it, as a
// person does without clicking it first, to a value it does not show now and
// none of `avoid` where a few notches reach one. The wheel comes as the
// window system delivers it, to the control under the pointer, whichever
// window is active.
inline bool turns_with_wheel(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

inline outcome turn_wheel(QWidget* widget, const QStringList& avoid)
{
    if (widget && !widget->isVisible())
        raise_tabs(widget);
    if (!widget || !turns_with_wheel(widget) || !widget->isVisible() || !widget->isEnabled())
        return outcome::not_possible;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget); spin && spin->isReadOnly())
        return outcome::not_possible;
    const QString before = shown(widget);
    for (int notch : {-120, 120})
    {
        for (int turn = 0; turn < 4; ++turn)
        {
            const QPoint at = widget->rect().center();
            QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // Spontaneous as the window system's own, which sendEvent would undo.
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            qApp->notify(widget, &wheel);
            QApplication::processEvents();
            const QString now = shown(widget);
            if (now != before && !avoid.contains(now))
                return outcome::changed;
        }
    }
    return shown(widget) != before ? outcome::changed : outcome::not_possible;
}

// The keys queued for a record and their values.
inline QHash<QString, QString> queued(const bw_admin_page* page, const QString& bwid)
{
    QHash<QString, QString> keys;
    for (const change_queue_entry& entry : page->change_queue)
    {
        if (entry.bwid != bwid)
            continue;
        for (const QString& key : bw_admin_page::queued_keys(entry))
            keys.insert(key, entry.change_data.get_tag(key));
    }
    return keys;
}

// The keys whose queued value is new or moved since `before`.
inline QStringList moved(const QHash<QString, QString>& before, const QHash<QString, QString>& after)
{
    QStringList keys;
    for (auto key = after.constBegin(); key != after.constEnd(); ++key)
    {
        if (!before.contains(key.key()) || before.value(key.key()) != key.value())
            keys.append(key.key());
    }
    return keys;
}
} // namespace control_driver
