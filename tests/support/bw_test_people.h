#pragma once

#include <QString>
#include <QStringList>

class bw_test_database;

// Made-up people for the users page's tests, benches and pictures: users,
// accounts, groups and content built from fixed lists of invented names, the
// same on every run. User i has the bwid "p-" + i (five digits), a username
// of its initial, last name and number, the password "pw" + i, and type,
// status, account, group and linked content that cycle with i.
class bw_test_people
{
public:
    static QString user_bwid(int i);
    static QString first_name(int i);
    static QString last_name(int i);
    static QString username(int i);
    static QString password(int i);
    static int user_type(int i);

    static QString user(int i);
    static QStringList users(int count);
    // Three accounts "ac-1" .. "ac-3", four groups "ug-1" .. "ug-4" and three
    // content items, content_bwid(1) .. content_bwid(3) (the first two open by
    // membership). Content ids are longer than 3 characters, as a server gives
    // them: the editor reads a borrow value of 3 characters or fewer as none.
    static QString content_bwid(int n);
    static QStringList accounts();
    static QStringList groups();
    static QStringList content();
    // The five user-type titles as database settings elements.
    static QString type_titles();
    // Every list above into the server's tables, `count` users, and the titles into its settings.
    static void fill(bw_test_database& db, int count);
};
