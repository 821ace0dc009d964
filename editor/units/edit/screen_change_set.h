#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// The pending changes of one screen in the content editor: each changed tag
// once, in first-change order, with its newest value. A tag stays after it is
// sent, remembering the value sent, until a push brings that value back into
// the screen's saved data; so no unanswered command loses an edit.
class screen_change_set
{
public:
    QString bwid;
    QString s_name;                     // the label when the screen first changed
    QHash<QString, QString> values;     // tag -> newest value
    QSet<QString> fresh;                // changed since the last send
    QHash<QString, QString> sent;       // tag -> value sent and not yet confirmed
    qint64 sent_at = 0;                 // send clock, ms
    int sent_set_up = -1;               // the editor's set-up count at that send
    bool orphan_sent = false;           // sent once after its screen left the next version

    // Records a change: constant time per change.
    void set(const QString& tag, const QString& value);
    void drop(const QString& tag);
    bool isEmpty() const { return values.isEmpty(); }
    // The tags in first-change order.
    QStringList tags() const;
    // "<tag>" + name + "</tag>" per tag, in that order.
    QString change_list() const;

private:
    void compact();

    QStringList order;                  // tags in first-change order, dropped ones included
    QVector<bool> alive;                // per entry of order
    QHash<QString, int> position;       // tag -> its entry in order
    int dropped = 0;
};
