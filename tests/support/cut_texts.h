#pragma once

// Text a window shows cut: for the tests that look at the window at a size as
// a person sees it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

// A name as a person reads it: no accelerator marks, shortcuts or padding.
inline QString plain_name(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.simplified();
}

inline QString widget_name(QWidget* widget)
{
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + plain_name(text).left(40)
           + QLatin1Char('"');
}

// Something a person reads or clicks: a text, a button, a tab, a field, a list.
inline bool is_control(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return !plain_name(label->text()).isEmpty();
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QTabBar*>(widget) || qobject_cast<QComboBox*>(widget)
           || qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)
           || qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QTextEdit*>(widget)
           || qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget);
}

// The part of a widget the window shows, in the window's coordinates: its
// rectangle cut by every widget it lies in.
inline QRect shown_part(QWidget* widget, QWidget* window)
{
    QRect part(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        part &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    return part & window->rect();
}

// Visible widgets that lie over a visible control they are not part of,
// and so hide it and take its clicks. Of two widgets that overlap, the one
// whose branch comes later among their nearest common parent's children is
// drawn over the other and gets the clicks.
inline QStringList covered_controls(QWidget* window, const QString& where)
{
    struct placed
    {
        QWidget* widget;
        QRect part;
    };
    QList<placed> shown;
    for (QWidget* widget : window->findChildren<QWidget*>())
    {
        if (!widget->isVisible() || widget->isWindow() || !window->isAncestorOf(widget)
            || widget->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        const QRect part = shown_part(widget, window);
        if (part.width() > 0 && part.height() > 0)
            shown.append({widget, part});
    }
    // The child of `common` that holds `widget` (or is it).
    const auto branch = [](QWidget* widget, QWidget* common) {
        while (widget->parentWidget() != common)
            widget = widget->parentWidget();
        return widget;
    };
    QStringList found;
    for (const placed& under : shown)
    {
        if (!is_control(under.widget))
            continue;
        for (const placed& over : shown)
        {
            const QRect both = under.part & over.part;
            // A frame's edge of a pixel or two is shared by neighbours.
            if (both.width() < 3 || both.height() < 3 || over.widget == under.widget
                || over.widget->isAncestorOf(under.widget) || under.widget->isAncestorOf(over.widget))
                continue;
            QWidget* common = over.widget->parentWidget();
            while (common && !common->isAncestorOf(under.widget))
                common = common->parentWidget();
            if (!common)
                continue;
            const QObjectList& order = common->children();
            if (order.indexOf(branch(over.widget, common)) < order.indexOf(branch(under.widget, common)))
                continue;
            const QString text = where + QStringLiteral(": ") + widget_name(over.widget) + QLatin1Char(' ')
                                 + over.widget->objectName() + QStringLiteral(" lies over ")
                                 + widget_name(under.widget) + QLatin1Char(' ') + under.widget->objectName();
            if (!found.contains(text))
                found.append(text);
        }
    }
    return found;
}

// What the window shows cut or out of it, each named after where: a page
// wider than the outer scroll area (outer may be null), a column title
// narrower than its text or beyond its table, a label, check box or button
// narrower (or a button lower) than its text needs, or one not wholly inside
// every widget it lies in, or a control that another widget lies over.
// Inner scroll areas are scrolled to each widget first; the outer one only
// down.
inline QStringList cut_texts(QWidget* window, QScrollArea* outer, const QString& where)
{
    QStringList found;
    QApplication::processEvents();
    if (outer && outer->horizontalScrollBar()->maximum() > 0)
        found.append(where + QStringLiteral(": the page is ")
                     + QString::number(outer->horizontalScrollBar()->maximum())
                     + QStringLiteral(" px wider than the window"));
    const QRect inside = window->rect();
    // A table's column title shows whole, and no column lies beyond its table.
    for (QHeaderView* header : window->findChildren<QHeaderView*>())
    {
        if (!header->isVisible() || header->orientation() != Qt::Horizontal)
            continue;
        // A tree's header carries an item's own name, of any length.
        auto* table = qobject_cast<QTableView*>(header->parentWidget());
        if (!table || !table->model())
            continue;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section)
        {
            if (header->isSectionHidden(section))
                continue;
            const QString title = table->model()->headerData(section, Qt::Horizontal).toString();
            if (title.trimmed().isEmpty())
                continue;
            const int needed = header->fontMetrics().horizontalAdvance(title) + 2 * margin;
            const QString name = QString::fromLatin1(table->metaObject()->className()) + QLatin1Char(' ')
                                 + table->objectName() + QStringLiteral(" column \"") + title + QLatin1Char('"');
            if (header->sectionSize(section) < needed)
                found.append(where + QStringLiteral(": ") + name + QStringLiteral(" is ")
                             + QString::number(header->sectionSize(section)) + QStringLiteral(" px wide of ")
                             + QString::number(needed));
            if (header->sectionViewportPosition(section) + qMin(needed, header->sectionSize(section))
                > header->viewport()->width() && table->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                found.append(where + QStringLiteral(": ") + name + QStringLiteral(" lies beyond its table"));
        }
    }
    // Guarded: the events processed below may delete a widget on its way out.
    QList<QPointer<QWidget>> widgets;
    for (QWidget* widget : window->findChildren<QWidget*>())
        widgets.append(widget);
    for (const QPointer<QWidget>& guarded : widgets)
    {
        QWidget* widget = guarded.data();
        if (!widget)
            continue;
        auto* label = qobject_cast<QLabel*>(widget);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if ((!label && !button) || !widget->isVisible())
            continue;
        const QString text = label ? label->text() : button->text();
        if (plain_name(text).isEmpty())
            continue;
        // The tab bar's and the dock's own small buttons carry no text.
        if (auto* tool = qobject_cast<QToolButton*>(widget))
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
        // Inner scroll areas bring their widgets into sight; the page's
        // own may only scroll down. Again until it settles: a scroll can lay
        // a splitter's panes out anew.
        for (int pass = 0; pass < 4 && guarded; ++pass)
        for (QWidget* up = widget->parentWidget(); up && guarded; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                if (scroll->widget() && scroll->widget()->isAncestorOf(widget))
                {
                    if (scroll == outer)
                    {
                        const int top = widget->mapTo(scroll->widget(), QPoint(0, 0)).y();
                        scroll->ensureVisible(scroll->horizontalScrollBar()->value(),
                                              top + widget->height() / 2, 0, widget->height() / 2 + 2);
                    }
                    else
                    {
                        QApplication::processEvents();
                        if (guarded)
                            scroll->ensureWidgetVisible(widget, 2, 2);
                    }
                }
        QApplication::processEvents();
        if (!guarded)
            continue;
        const bool wraps = label && label->wordWrap();
        QSize hint = widget->sizeHint();
        // A push button's hint has a floor of the style's (80 px) that a
        // one-sign button ("+") need not reach to show its sign.
        if (auto* push = qobject_cast<QPushButton*>(widget))
        {
            const int margins = 2 * (push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push)
                                     + push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push));
            const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
            hint.setWidth(qMin(hint.width(), push->fontMetrics().horizontalAdvance(push->text()) + margins + icon));
        }
        if (!wraps && widget->width() < hint.width())
            found.append(where + QStringLiteral(": ") + widget_name(widget) + QStringLiteral(" is ")
                         + QString::number(widget->width()) + QStringLiteral(" px wide of ")
                         + QString::number(hint.width()));
        if (button && widget->height() < hint.height())
            found.append(where + QStringLiteral(": ") + widget_name(widget) + QStringLiteral(" is ")
                         + QString::number(widget->height()) + QStringLiteral(" px high of ")
                         + QString::number(hint.height()));
        // Whole inside every widget it lies in, up to the window.
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        {
            const QRect place(widget->mapTo(up, QPoint(0, 0)), widget->size());
            const QRect room = up == window ? inside : up->rect();
            if (!room.contains(place))
            {
                found.append(where + QStringLiteral(": ") + widget_name(widget) + QStringLiteral(" cut by ")
                             + QString::fromLatin1(up->metaObject()->className()) + QLatin1Char(' ')
                             + up->objectName());
                break;
            }
            if (up == window)
                break;
        }
    }
    // Last, as the scrolls above have left the page.
    found.append(covered_controls(window, where));
    return found;
}

// A combo box whose text field is narrower than the text it shows.
inline QString cut_combo(QComboBox* combo)
{
    if (!combo || !combo->isVisible() || combo->currentText().isEmpty())
        return QString();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect = combo->rect();
    option.editable = combo->isEditable();
    option.currentText = combo->currentText();
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
    if (!option.currentIcon.isNull())
        needed += combo->iconSize().width() + 4;
    if (field.width() >= needed)
        return QString();
    return QStringLiteral("the choice \"%1\" shows %2 px of %3").arg(combo->currentText()).arg(field.width()).arg(needed);
}

// The entries of a combo box's open list that show cut. The list draws each
// as a menu item: its tick and icon column on the left and its border on the
// right take 34 px besides the icon (measured in the style the tests run),
// and an entry given less is cut in the middle.
inline QStringList cut_popup_entries(QComboBox* combo)
{
    QStringList found;
    QAbstractItemView* list = combo ? combo->view() : nullptr;
    if (!list || !list->isVisible())
        return found;
    const int shown = list->viewport()->width();
    for (int row = 0; row < combo->count(); ++row)
    {
        int needed = list->fontMetrics().horizontalAdvance(combo->itemText(row)) + 34;
        if (!combo->itemIcon(row).isNull())
            needed += combo->iconSize().width();
        if (shown < needed)
            found.append(QStringLiteral("the entry \"%1\" shows %2 px of %3").arg(combo->itemText(row)).arg(shown).arg(needed));
    }
    return found;
}

// What an object's panel in a scene shows cut: the widgets its holders put
// in the scene, each choice of a combo box, a label, check box or button
// narrower than its text needs.
inline QStringList cut_panel_texts(QGraphicsItem* item, const QString& where)
{
    QStringList found;
    for (QGraphicsItem* child : item->childItems())
    {
        auto* holder = dynamic_cast<QGraphicsProxyWidget*>(child);
        if (!holder || !holder->isVisible() || !holder->widget())
            continue;
        QList<QWidget*> widgets{holder->widget()};
        widgets += holder->widget()->findChildren<QWidget*>();
        for (QWidget* widget : widgets)
        {
            if (!widget->isVisible())
                continue;
            if (auto* combo = qobject_cast<QComboBox*>(widget))
            {
                const int was = combo->currentIndex();
                for (int i = 0; i < combo->count(); ++i)
                {
                    // Looked at, not chosen: a choice would change the object.
                    const QSignalBlocker quiet(combo);
                    combo->setCurrentIndex(i);
                    const QString wrong = cut_combo(combo);
                    if (!wrong.isEmpty())
                        found.append(where + QStringLiteral(": ") + wrong);
                }
                const QSignalBlocker quiet(combo);
                combo->setCurrentIndex(was);
                continue;
            }
            auto* label = qobject_cast<QLabel*>(widget);
            auto* button = qobject_cast<QAbstractButton*>(widget);
            if ((!label && !button) || plain_name(label ? label->text() : button->text()).isEmpty()
                || (label && label->wordWrap()))
                continue;
            if (widget->width() < widget->sizeHint().width())
                found.append(where + QStringLiteral(": ") + widget_name(widget) + QStringLiteral(" is ")
                             + QString::number(widget->width()) + QStringLiteral(" px wide of ")
                             + QString::number(widget->sizeHint().width()));
        }
    }
    found.removeDuplicates();
    return found;
}

// How a cell's text does not show whole: wider than its column on one line
// or, where the table wraps, a word wider than the column or more lines than
// the row holds. Empty when it shows whole.
inline QString cut_cell(QTableView* table, const QModelIndex& index)
{
    const QString text = index.data().toString();
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.font = table->font();
    option.fontMetrics = table->fontMetrics();
    option.features |= QStyleOptionViewItem::HasDisplay;
    if (index.data(Qt::CheckStateRole).isValid())
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
    QAbstractItemDelegate* delegate = table->itemDelegate(index);
    const int width = table->columnWidth(index.column());
    const int height = table->rowHeight(index.row());
    const int one_line = delegate->sizeHint(option, index).width();
    if (!table->wordWrap())
        return width < one_line ? QStringLiteral("\"%1\" is %2 px wide of %3").arg(text).arg(width).arg(one_line)
                                : QString();
    // What the cell adds to its text: margins, a tick box.
    const int padding = one_line - option.fontMetrics.horizontalAdvance(text);
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (option.fontMetrics.horizontalAdvance(word) + padding > width)
            return QStringLiteral("\"%1\": the word \"%2\" is wider than its %3 px").arg(text, word).arg(width);
    option.features |= QStyleOptionViewItem::WrapText;
    option.rect = QRect(0, 0, width, height);
    const int needed = delegate->sizeHint(option, index).height();
    if (needed > height)
        return QStringLiteral("\"%1\" is %2 px high of %3 at %4 px wide").arg(text).arg(height).arg(needed).arg(width);
    return QString();
}

// The cells of a table that do not show their texts whole.
inline QStringList cut_cells(QTableView* table)
{
    QStringList found;
    if (!table || !table->isVisible() || !table->model())
        return found;
    QAbstractItemModel* model = table->model();
    for (int column = 0; column < model->columnCount(); ++column)
    {
        if (table->isColumnHidden(column))
            continue;
        for (int row = 0; row < model->rowCount(); ++row)
        {
            if (table->isRowHidden(row))
                continue;
            const QModelIndex index = model->index(row, column);
            const QString text = index.data().toString();
            if (text.isEmpty() || table->indexWidget(index))
                continue;
            const QString wrong = cut_cell(table, index);
            if (!wrong.isEmpty())
                found.append(QStringLiteral("%1 row %2: ").arg(table->objectName()).arg(row + 1) + wrong);
        }
    }
    return found;
}
