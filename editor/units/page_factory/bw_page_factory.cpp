/*
 * Builds each page with a plain new and passes the parent and the texts on to its constructor
 * unchanged. The factory keeps no pointer and no state, so the methods can be called in any order,
 * and a second call gives a second page. By Qt's rules a page with a parent is deleted along with
 * it; without one, the caller has to delete it.
 */
#include "bw_page_factory.h"

#include "bw_page_accounts.h"
#include "bw_page_analysis.h"
#include "bw_page_content.h"
#include "bw_page_database.h"
#include "bw_page_help.h"
#include "bw_page_logs.h"
#include "bw_page_me.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"

// Being virtual, it lets a derived factory be deleted through a pointer to this class.
bw_page_factory::~bw_page_factory() = default;

bw_page_me* bw_page_factory::make_page_me(QWidget* parent, QString spec)
{
    return new bw_page_me(parent, spec);
}

bw_page_content* bw_page_factory::make_page_content(QWidget* parent, QString spec, QString display_settings)
{
    return new bw_page_content(parent, spec, display_settings);
}

bw_page_users* bw_page_factory::make_page_users(QWidget* parent, QString spec, QString display_settings)
{
    return new bw_page_users(parent, spec, display_settings);
}

bw_page_user_groups* bw_page_factory::make_page_user_groups(QWidget* parent, QString spec, QString display_settings)
{
    return new bw_page_user_groups(parent, spec, display_settings);
}

bw_page_accounts* bw_page_factory::make_page_accounts(QWidget* parent, QString spec, QString display_settings)
{
    return new bw_page_accounts(parent, spec, display_settings);
}

bw_page_analysis* bw_page_factory::make_page_analysis(QWidget* parent, QString spec)
{
    return new bw_page_analysis(parent, spec);
}

bw_page_database* bw_page_factory::make_page_database(QWidget* parent, QString spec)
{
    return new bw_page_database(parent, spec);
}

bw_page_logs* bw_page_factory::make_page_logs(QWidget* parent, QString spec)
{
    return new bw_page_logs(parent, spec);
}

bw_page_help* bw_page_factory::make_page_help(QWidget* parent, QString spec, QString display_settings)
{
    return new bw_page_help(parent, spec, display_settings);
}
