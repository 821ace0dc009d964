#include "bw_log_view.h"

#include <QtDebug>

bw_log_view::bw_log_view(QWidget* parent, QString spec_text, int index)
    : QWidget(parent), view_number(QString::number(index)), spec(spec_text)
{
    setObjectName(QStringLiteral("edit_class"));
}

void bw_log_view::edit_call(QString)
{
    qDebug() << "got to edit_call in bw log view class";
    // There is no log table yet, so there is nothing to copy.
}

void bw_log_view::data_available_slot(QString, QString)
{
}
