#pragma once

#include <QHash>
#include <QString>

class bw_tag_record;

// One user group as the pages list it. A plain value.
class user_group_entry
{
public:
    QString bwid;
    int status = -2;
    QString name;
    QString name_lower;
    QString description;
    QString description_lower;
    QString account_id;         // "<a>" + account bwid + "</a>" elements, or "<a>any_account</a>"
    QString account_shown;
    QString linked_content;     // "<c>" + content bwid + "</c>" elements

    // What an account column shows for an account list: the one account's
    // name, or the page's multiple or no accounts text.
    static QString accounts_text(const QString& account_list, const QHash<QString, QString>& account_names,
                                 const bw_tag_record& page_spec);
};
