#pragma once

#include <QByteArray>
#include <QString>

#include "bw_tag_record.h"

// One account in a page's account list. The content page fills only bwid,
// name, special and status; the accounts page fills the rest.
class account_entry
{
public:
    QString bwid;
    QString name;
    QString name_lower;
    QString id_number;
    QString id_number_lower;
    int status = -2;
    QString expiry;
    qint64 maximum_users = 0;
    qint64 result_credits = 0;
    qint64 maximum_logged_on_users = 0;
    qint64 number_of_users = 0;
    qint64 number_of_results = 0;
    qint64 number_of_groups = 0;
    qint64 number_of_content = 0;
    bool special = false;
    bw_tag_record record;
    QByteArray logo;
    QByteArray banner;
    QByteArray extra;
};
