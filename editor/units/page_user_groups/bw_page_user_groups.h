#pragma once

#include <QString>

#include "bw_admin_page.h"

class bw_table;

// The user groups page, on the administration page frame. Until its own
// controls are built it carries the interface the dock drives and keeps its
// saved display settings unchanged.
class bw_page_user_groups : public bw_admin_page
{
    Q_OBJECT

public:
    bw_page_user_groups(QWidget* parent, QString spec, QString display_settings);

    virtual void set_up_for_user(QString settings, int user_type, QString user_details, bw_table* accounts,
                                 bw_table* usergroups, bw_table* content_records);
};
