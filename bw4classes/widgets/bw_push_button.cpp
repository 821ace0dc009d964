/*
 * Each click is sent on with the id and value the button holds at that moment.
 */
#include "bw_push_button.h"

bw_push_button::bw_push_button(QString text, QWidget* parent, QString id_in, int value_in)
    : QPushButton(text, parent), id(id_in), value(value_in)
{
    connect(this, &QPushButton::clicked, this, &bw_push_button::bw_triggered);
}

void bw_push_button::bw_triggered()
{
    emit click_signal(id, value);
}
