#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

#include "bw_label.h"

// One server of the service on the user's own page.
struct server_row
{
    QString server_id;
    QPointer<QLabel> icon_label;
    QPointer<bw_label> id_label;
    QPointer<QLabel> services_label;
    QPointer<QLabel> hosts_label;
    QPointer<QLabel> users_label;
    QPointer<QLabel> mean_label;
    QPointer<QLabel> max_label;
    QPointer<QLabel> errors_label;
};
