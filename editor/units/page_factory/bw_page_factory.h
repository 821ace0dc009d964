#pragma once

#include <QString>

class QWidget;
class bw_page_me;
class bw_page_content;
class bw_page_users;
class bw_page_user_groups;
class bw_page_accounts;
class bw_page_analysis;
class bw_page_database;
class bw_page_logs;
class bw_page_help;

// Makes the nine pages of a dock. A dock uses the plain factory unless it is
// handed another, which is how a dock can be run on stand-in pages.
class bw_page_factory
{
public:
    virtual ~bw_page_factory();

    virtual bw_page_me* make_page_me(QWidget* parent, QString spec);
    virtual bw_page_content* make_page_content(QWidget* parent, QString spec, QString display_settings);
    virtual bw_page_users* make_page_users(QWidget* parent, QString spec, QString display_settings);
    virtual bw_page_user_groups* make_page_user_groups(QWidget* parent, QString spec, QString display_settings);
    virtual bw_page_accounts* make_page_accounts(QWidget* parent, QString spec, QString display_settings);
    virtual bw_page_analysis* make_page_analysis(QWidget* parent, QString spec);
    virtual bw_page_database* make_page_database(QWidget* parent, QString spec);
    virtual bw_page_logs* make_page_logs(QWidget* parent, QString spec);
    virtual bw_page_help* make_page_help(QWidget* parent, QString spec, QString display_settings);
};
