#pragma once

#include <QDate>
#include <QDateEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCalendarWidget;

// A date edit that takes a typed date whole. The toolkit's edit checks each
// part as it is typed against the range, so a date typed over another keeps
// the old year (2027-06-30 typed over 2026-12-22 gave 2026-06-30), and a
// separator typed after a part filled itself skips the next part. Here the
// digits typed are gathered and shown as they come, and the date is set in
// one step once every part is typed: a date out of the range (or no date at
// all, such as 30 February) is refused with the refusal text, and the edit
// keeps the date it had.
class bw_date_edit : public QDateEdit
{
    Q_OBJECT

public:
    explicit bw_date_edit(QWidget* parent = nullptr);

    // The message of a refused date: "__first__" and "__last__" become the
    // first and last dates the edit takes, in its display format.
    void set_refusal_text(const QString& text);
    QString refusal_text() const;

    // The first date the edit takes: its minimum, or the lowest real date a
    // caller keeps while the minimum is lowered to show "no date".
    QDate first_date() const;
    static constexpr const char* lowest_real_date_property = "bw_lowest_real_date";

    // The date typed so far, while a date is being typed ("2027-0_-__").
    bool typing() const;

    // Ends the typing of every date edit inside `root` as its focus leaving
    // would: a partly typed date is completed (a part left empty keeps the
    // date's own) or refused with its range. A save reads its fields after
    // this, since neither a save button nor the save key takes the focus.
    static void end_typing_within(QWidget* root);

    // While the edit shows "no date", its calendar opens at today's month
    // and offers no day below the edit's first date.
    void open_calendar_at_today(const QDate& no_date);

signals:
    // A typed date the edit did not take, with the message shown for it.
    void typed_date_refused(QString message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct section
    {
        QChar kind;     // 'y', 'M' or 'd'; a null character for a separator
        int width = 0;  // digits the part takes (letters of a month's name)
        bool names = false;  // a month by its short name, or its number
        QString text;   // the separator's text
    };

    // The display format's parts, or none when a part is not typed as digits.
    QList<section> typed_sections() const;
    void show_typed();
    // Ends the typing: a whole date is set or refused; anything less puts
    // back what the edit shows.
    void end_typing();
    void refuse();
    // Shift, Control, Alt, AltGr and the like, pressed alone.
    static bool modifier_key(int key);
    void put_back_text();
    // The month a part names: typed letters that begin one month's short
    // name only, or its number; 0 for none.
    int month_named(const QString& typed) const;

    QList<section> sections;
    QStringList digits;         // per part of `sections`
    int current = -1;           // the part being typed; -1 when not typing
    bool just_filled = false;   // the last digit filled a part and moved on
    QString refusal;
    QDate no_date_shown;
    QPointer<QCalendarWidget> watched_calendar;
};
