/*
 * Gathers the keys of a typed date in `digits` and hands the toolkit a whole date only at the end.
 * keyPressEvent() starts the typing, fills the parts and redraws them through show_typed().
 * Filling the last part, losing the focus, a click or a wheel turn leads to end_typing(), which
 * sets the date or refuses it; Escape drops it. `current` switches all of this: -1 leaves the
 * toolkit in charge, 0 or more is an index into `sections` and `digits`, which run in step. While
 * a date is typed, the parts after `current` are empty.
 */
#include "bw_date_edit.h"

#include "bw_text_fill.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolTip>

bw_date_edit::bw_date_edit(QWidget* parent) : QDateEdit(parent) {}

void bw_date_edit::set_refusal_text(const QString& text)
{
    refusal = text;
}

QString bw_date_edit::refusal_text() const
{
    return refusal;
}

QDate bw_date_edit::first_date() const
{
    // A property never set reads as an invalid date, so an edit whose minimum was not lowered
    // falls back to that minimum.
    const QDate lowest = property(lowest_real_date_property).toDate();
    return lowest.isValid() ? lowest : minimumDate();
}

bool bw_date_edit::typing() const
{
    return current >= 0;
}

void bw_date_edit::end_typing_within(QWidget* root)
{
    if (!root)
        return;
    // A date taken may make its page change its widgets: each edit is held
    // by a guard, not a plain pointer.
    QList<QPointer<bw_date_edit>> edits;
    // findChildren() goes down to any depth but leaves out root itself.
    for (bw_date_edit* edit : root->findChildren<bw_date_edit*>())
        edits.append(edit);
    for (const QPointer<bw_date_edit>& edit : qAsConst(edits))
    {
        if (edit)
            edit->end_typing();
    }
}

void bw_date_edit::open_calendar_at_today(const QDate& no_date)
{
    // A later call may still change which date counts as none; the filter below is installed once
    // only.
    no_date_shown = no_date;
    if (!calendarPopup() || watched_calendar)
        return;
    // The popup must be switched on before this call: without it Qt has no calendar widget to
    // give.
    watched_calendar = calendarWidget();
    if (watched_calendar)
        watched_calendar->installEventFilter(this);
}

bool bw_date_edit::eventFilter(QObject* watched, QEvent* event)
{
    // Runs at each opening of the popup, but only while the edit holds "no date"; with a real date
    // the calendar opens where the toolkit puts it.
    if (watched == watched_calendar && event->type() == QEvent::Show && date() == no_date_shown)
    {
        // Days below the first date cannot be picked: the edit would move to
        // its minimum, not to the day picked.
        const QSignalBlocker quiet(watched_calendar.data());
        // Today is brought into the range, so the page shown has days to pick: with a first date
        // in March and today in December before it, the calendar opens at March.
        QDate today = QDate::currentDate();
        if (today < first_date())
            today = first_date();
        if (today > maximumDate())
            today = maximumDate();
        watched_calendar->setMinimumDate(first_date());
        watched_calendar->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

QList<bw_date_edit::section> bw_date_edit::typed_sections() const
{
    QList<section> found;
    const QString format = displayFormat();
    QString kinds;
    int at = 0;
    while (at < format.size())
    {
        const QChar c = format.at(at);
        // Equal characters are taken as one run: yyyy-MM-dd gives five sections, a year of width
        // 4, "-", a month of width 2, "-" and a day of width 2. A single d or M also gets width 2,
        // so a one-digit day is ended by a separator.
        int run = 1;
        while (at + run < format.size() && format.at(at + run) == c)
            ++run;
        if (c == QLatin1Char('y') || c == QLatin1Char('M') || c == QLatin1Char('d'))
        {
            // Long names of months, names of days, and years of two digits
            // (which century?) are left to the toolkit.
            const bool names = c == QLatin1Char('M') && run == 3;
            if ((c == QLatin1Char('y') && run != 4) || (c != QLatin1Char('y') && run > 2 && !names)
                || kinds.contains(c))
                return {};
            kinds += c;
            section part;
            part.kind = c;
            part.names = names;
            part.width = c == QLatin1Char('y') ? run : names ? 3 : 2;
            found.append(part);
        }
        else if (c.isLetter() || c == QLatin1Char('\''))
            return {};
        else
        {
            section part;
            part.text = QString(run, c);
            found.append(part);
        }
        at += run;
    }
    // Year, month and day must each be there once, or nothing is returned and the toolkit handles
    // the typing.
    return kinds.size() == 3 ? found : QList<section>();
}

void bw_date_edit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    const QChar typed = text.size() == 1 ? text.at(0) : QChar();
    const bool digit = plain && typed >= QLatin1Char('0') && typed <= QLatin1Char('9');
    // Any printable sign that is no letter or digit counts, a space too, whatever the format's own
    // separator is.
    const bool separator = plain && !typed.isNull() && typed.isPrint() && !typed.isLetterOrNumber();
    const bool letter = plain && !typed.isNull() && typed.isLetter();

    // A modifier pressed alone types nothing: Shift or AltGr before a digit
    // or a separator on many keyboards, the Control of the save key. The
    // date being typed goes on; the save ends it as it reads the fields.
    if (current >= 0 && modifier_key(event->key()))
    {
        event->accept();
        return;
    }

    if (current < 0)
    {
        if (!(digit || letter) || isReadOnly())
        {
            QDateEdit::keyPressEvent(event);
            return;
        }
        sections = typed_sections();
        if (sections.isEmpty())
        {
            QDateEdit::keyPressEvent(event);
            return;
        }
        // Typing starts at the part the cursor is in, the parts before it
        // kept; over the whole text, or over "no date", it starts afresh.
        const bool no_date = !specialValueText().isEmpty() && date() == minimumDate();
        const bool whole = lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text();
        // currentSectionIndex() counts only the year, month and day, as `part` does below;
        // separators are not counted in either.
        const int start_part = (no_date || whole) ? 0 : qMax(0, currentSectionIndex());
        digits.clear();
        current = -1;
        int part = 0;
        for (int i = 0; i < sections.size(); ++i)
        {
            const section& s = sections.at(i);
            QString kept;
            if (!s.kind.isNull())
            {
                if (part == start_part)
                    current = i;
                if (part < start_part)
                {
                    // A part before the cursor starts with the date's own value. With the cursor
                    // in the month of 2026-12-22, digits begins as "2026" and empty strings, and
                    // `current` stands at the month.
                    const int value = s.kind == QLatin1Char('y') ? date().year()
                                      : s.kind == QLatin1Char('M') ? date().month()
                                                                   : date().day();
                    kept = s.names ? locale().monthName(value, QLocale::ShortFormat)
                                   : QStringLiteral("%1").arg(value, s.width, 10, QLatin1Char('0'));
                }
                ++part;
            }
            digits.append(kept);
        }
        if (current < 0)
            current = 0;
        just_filled = false;
        // A letter names a month: it starts nothing in a part of digits.
        if (letter && !sections.at(current).names)
        {
            // Typing is called off before the toolkit gets the key, or the next key would be taken
            // as part of a date.
            current = -1;
            QDateEdit::keyPressEvent(event);
            return;
        }
    }

    auto skip_separators = [this] {
        while (current < sections.size() && sections.at(current).kind.isNull())
            ++current;
    };

    if (digit || letter)
    {
        skip_separators();
        if (current >= sections.size())
        {
            end_typing();
            event->accept();
            return;
        }
        const section& part = sections.at(current);
        QString& held = digits[current];
        // Letters only in a month's name; a name is not mixed with digits.
        const bool held_letters = !held.isEmpty() && !held.at(0).isDigit();
        // A key that does not fit is swallowed, not passed on: the toolkit would apply it to a
        // text it did not write.
        if ((letter && !part.names) || (part.names && !held.isEmpty() && held_letters != letter))
        {
            event->accept();
            return;
        }
        held += typed;
        just_filled = false;
        // A month's name is full once it has three letters and fits one month only: in English
        // "ma" waits, "may" moves on. Letters that fit no month never fill the part, and
        // end_typing() then refuses the date.
        const bool full = part.names ? (letter ? held.size() >= part.width && month_named(held) > 0 : held.size() >= 2)
                                     : held.size() >= part.width;
        if (full)
        {
            ++current;
            skip_separators();
            just_filled = true;
        }
        if (current >= sections.size())
            end_typing();
        else
            show_typed();
        event->accept();
        return;
    }
    if (separator)
    {
        // A separator after a part that filled itself is the one already
        // passed; after a shorter part it ends that part.
        if (just_filled)
            just_filled = false;
        else if (current < sections.size() && !digits.at(current).isEmpty())
        {
            ++current;
            skip_separators();
            if (current >= sections.size())
            {
                end_typing();
                event->accept();
                return;
            }
        }
        show_typed();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace && plain)
    {
        // Steps back over separators and empty parts to the last part holding something, so from
        // "2027-__-__" one Backspace gives "202_-__-__". Parts kept from the old date can be
        // deleted this way too.
        int part = qMin(current, int(sections.size()) - 1);
        while (part >= 0 && digits.at(part).isEmpty())
            --part;
        if (part >= 0)
        {
            digits[part].chop(1);
            current = part;
        }
        just_filled = false;
        bool any = false;
        for (const QString& d : digits)
            any = any || !d.isEmpty();
        // With the last character gone the typing is over, and the edit shows the date it held all
        // along.
        if (!any)
        {
            current = -1;
            put_back_text();
        }
        else
            show_typed();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape)
    {
        current = -1;
        put_back_text();
        event->accept();
        return;
    }
    // Any other key ends the date first, so the toolkit acts on the new date and not on half-typed
    // text.
    end_typing();
    QDateEdit::keyPressEvent(event);
}

bool bw_date_edit::modifier_key(int key)
{
    switch (key)
    {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

void bw_date_edit::focusOutEvent(QFocusEvent* event)
{
    end_typing();
    QDateEdit::focusOutEvent(event);
}

void bw_date_edit::mousePressEvent(QMouseEvent* event)
{
    end_typing();
    QDateEdit::mousePressEvent(event);
}

void bw_date_edit::wheelEvent(QWheelEvent* event)
{
    // The typed date is set before the wheel steps, so the step counts from it.
    end_typing();
    QDateEdit::wheelEvent(event);
}

bool bw_date_edit::focusNextPrevChild(bool next)
{
    // Qt sends Tab here ahead of keyPressEvent(), and the toolkit may move between the edit's own
    // sections; the typing must be over by then.
    end_typing();
    return QDateEdit::focusNextPrevChild(next);
}

void bw_date_edit::show_typed()
{
    QString shown;
    int cursor = 0;
    for (int i = 0; i < sections.size(); ++i)
    {
        const section& s = sections.at(i);
        if (s.kind.isNull())
            shown += s.text;
        else if (i > current)
            shown += QString(s.width, QLatin1Char('_'));
        else
        {
            shown += digits.at(i);
            if (i == current)
            {
                cursor = shown.size();
                // Fills the part up to its width: "2027-0_-__" with the cursor after the 0. The
                // qMin() keeps the count from going negative when a month's name has more letters
                // than the width.
                shown += QString(s.width - qMin(s.width, int(digits.at(i).size())), QLatin1Char('_'));
            }
        }
    }
    // Shown past the toolkit, which would check it as a date already.
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(shown);
    lineEdit()->setCursorPosition(cursor);
}

void bw_date_edit::end_typing()
{
    if (current < 0)
        return;
    // Cleared before anything is set or emitted, so a slot that leads back here returns at once.
    current = -1;
    just_filled = false;
    bool any = false;
    bool whole = true;
    int year = 0;
    int month = 0;
    int day = 0;
    for (int i = 0; i < sections.size(); ++i)
    {
        const section& s = sections.at(i);
        if (s.kind.isNull())
            continue;
        QString part = digits.at(i);
        // A part left empty keeps the date's own, when the edit holds one.
        const bool own = part.isEmpty() && (specialValueText().isEmpty() || date() != minimumDate());
        if (!part.isEmpty())
            any = true;
        int value = part.toInt();
        if (own)
            value = s.kind == QLatin1Char('y') ? date().year() : s.kind == QLatin1Char('M') ? date().month() : date().day();
        else if (part.isEmpty() || (s.kind == QLatin1Char('y') && part.size() < s.width))
            whole = false;
        else if (s.names)
            value = month_named(part);
        if (s.kind == QLatin1Char('y'))
            year = value;
        else if (s.kind == QLatin1Char('M'))
            month = value;
        else
            day = value;
    }
    if (!any)
    {
        put_back_text();
        return;
    }
    const QDate typed = whole ? QDate(year, month, day) : QDate();
    // Measured against first_date(), not the minimum, which may stand lower just to show "no
    // date".
    if (!typed.isValid() || typed < first_date() || typed > maximumDate())
    {
        // The old date is back in view before refuse() shows its message and emits its signal.
        put_back_text();
        refuse();
        return;
    }
    setDate(typed);
    // Brings the text into the display format whatever was typed: 2027-6-30 becomes 2027-06-30
    // under yyyy-MM-dd.
    put_back_text();
}

int bw_date_edit::month_named(const QString& typed) const
{
    if (typed.isEmpty())
        return 0;
    if (typed.at(0).isDigit())
        return typed.toInt();
    int found = 0;
    for (int month = 1; month <= 12; ++month)
    {
        if (!locale().monthName(month, QLocale::ShortFormat).startsWith(typed, Qt::CaseInsensitive))
            continue;
        // A second match makes the letters ambiguous: in English "ju" gives 0 for June and July,
        // while "f" gives 2.
        if (found > 0)
            return 0;
        found = month;
    }
    return found;
}

void bw_date_edit::put_back_text()
{
    const bool no_date = !specialValueText().isEmpty() && date() == minimumDate();
    const QString shown = no_date ? specialValueText() : textFromDateTime(dateTime());
    // An unchanged text is left alone, since setting it would move the cursor.
    if (lineEdit()->text() == shown)
        return;
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(shown);
}

void bw_date_edit::refuse()
{
    const QString format = displayFormat();
    const QString message =
        bw_text_fill::fill(refusal, {{QStringLiteral("__first__"), locale().toString(first_date(), format)},
                                     {QStringLiteral("__last__"), locale().toString(maximumDate(), format)}});
    if (!message.isEmpty() && isVisible())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
    // Emitted even when there is no text or the edit is hidden and no tool tip was shown.
    emit typed_date_refused(message);
}
