/*
 * Filters keys before QSpinBox sees them, while validate catches separators that arrive another
 * way. A refused separator sets in_fraction, which swallows the digits that follow.
 */
#include "bw_spin_box.h"

#include <QKeyEvent>
#include <QToolTip>

bw_spin_box::bw_spin_box(QWidget* parent) : QSpinBox(parent) {}

void bw_spin_box::set_refusal_text(const QString& text)
{
    refusal = text;
}

bool bw_spin_box::is_separator(const QChar& c) const
{
    // Comma and point count in every locale, beside the locale's own signs.
    return c == QLatin1Char(',') || c == QLatin1Char('.') || c == locale().decimalPoint()
           || c == locale().groupSeparator();
}

QValidator::State bw_spin_box::validate(QString& input, int& position) const
{
    // Only the number itself: a suffix or prefix may hold a point.
    QString number = input;
    if (!suffix().isEmpty() && number.endsWith(suffix()))
        number.chop(suffix().size());
    if (!prefix().isEmpty() && number.startsWith(prefix()))
        number.remove(0, prefix().size());
    for (const QChar& c : number)
    {
        if (is_separator(c))
            return QValidator::Invalid;
    }
    // The base class gets the whole input, since it handles prefix, suffix and range itself.
    return QSpinBox::validate(input, position);
}

void bw_spin_box::focusOutEvent(QFocusEvent* event)
{
    in_fraction = false;
    QSpinBox::focusOutEvent(event);
}

void bw_spin_box::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.size() == 1 && is_separator(text.at(0)))
    {
        // The digits after it are a part of the number, not more of it.
        in_fraction = true;
        if (!refusal.isEmpty() && isVisible())
            QToolTip::showText(mapToGlobal(QPoint(0, height())), refusal, this);
        // Sent even when no tool tip is shown.
        emit typed_number_refused(refusal);
        event->accept();
        return;
    }
    if (in_fraction && text.size() == 1 && text.at(0).isDigit())
    {
        event->accept();
        return;
    }
    // Any other key ends the fraction: after "1,5" and Backspace, a typed digit is taken again.
    in_fraction = false;
    QSpinBox::keyPressEvent(event);
}
