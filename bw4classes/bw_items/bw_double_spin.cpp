#include "bw_double_spin.h"

bw_double_spin::bw_double_spin(QWidget* parent, int index, QString key, QString value_text)
    : QDoubleSpinBox(parent), index(index), key(key)
{
    // Two decimals is the box's own default. Setting the value writes the
    // box's text once, where setting the decimals again would write it a
    // second time.
    setRange(-9999, 9999);
    bool ok = false;
    const double stored = value_text.toDouble(&ok);
    setValue(ok ? stored / 100 : 0);
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &bw_double_spin::value_changed);
}

void bw_double_spin::value_changed(double mark)
{
    if (key.isEmpty())
        emit mark_value_changed(index, mark);
    else
        emit mark_value_changed(key, mark);
}

void bw_double_spin::focusInEvent(QFocusEvent* event)
{
    if (!key.isEmpty())
        emit mouse_press(key);
    QDoubleSpinBox::focusInEvent(event);
}
