/*
 * Turns an action's plain trigger into a signal carrying the id and value it holds.
 */
#include "bw_action.h"

bw_action::bw_action(QString text, QObject* parent, QString id_in, int value_in)
    : QAction(text, parent), id(id_in), value(value_in)
{
    connect(this, &QAction::triggered, this, &bw_action::bw_triggered);
}

void bw_action::bw_triggered()
{
    emit view_signal(id, value);
}
