/*
 * Ties one user's bwid and latest reply entry to the labels showing them; the pointers turn null
 * once the labels are deleted.
 */
#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

#include "bw_label.h"
#include "bw_tag_record.h"

// One logged-on user on the user's own page.
struct user_row
{
    QString bwid;
    QPointer<bw_label> icon_label;
    QPointer<bw_label> name_label;
    QPointer<bw_label> account_label;
    QPointer<QLabel> type_label;
    QPointer<QLabel> host_label;
    QPointer<QLabel> exam_label;
    QPointer<QLabel> inactivity_label;
    bw_tag_record data;
};
