/*
 * Keeps a row key with a check box and signals state changes and focus only when that key is not
 * empty.
 */
#include "bw_check_box.h"

bw_check_box::bw_check_box(QString text, QWidget* parent, QString key, int state) : QCheckBox(text, parent), key(key)
{
    setStyleSheet("background-color: transparent;");
    // Set before the connect, so the stored state raises no signal.
    setCheckState(static_cast<Qt::CheckState>(state));
    connect(this, &QCheckBox::stateChanged, this, &bw_check_box::state_changed);
}

void bw_check_box::state_changed(int state)
{
    if (!key.isEmpty())
        emit state_value_changed(key, state);
}

void bw_check_box::focusInEvent(QFocusEvent* event)
{
    if (!key.isEmpty())
        emit mouse_press(key);
    QCheckBox::focusInEvent(event);
}
