#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "bw_tag_record.h"

// One account in a page's account list, read once from its record so that
// finds and lists never parse the record again. The accounts page keeps full
// entries; the pages that offer accounts as choices keep light ones (bwid,
// name, status and special only).
class account_entry
{
public:
    QString bwid;
    QString name;
    QString name_lower;
    QString id_number;
    QString id_number_lower;
    int status = -2;
    qint64 expiry = 0;                  // yyyyMMdd as a number; 0 when absent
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

    // The accounts page's entry. At set-up a special account counts as active
    // whatever it stores; an entry made from a pushed "create" is never special.
    static account_entry full(const QString& record_text, bool at_set_up);
    // The entry of a page that offers accounts as choices.
    static account_entry light(const QString& record_text);
    // Light entries of the records that have a bwid: special accounts first,
    // each part by name (case-sensitive), equal names by their whole record.
    static QList<account_entry> light_list(const QStringList& record_texts);

    // Search keys: the find texts are simplified and lower-cased here.
    bool name_matches(const QString& find_text) const;
    bool id_number_matches(const QString& find_text) const;
    bool status_matches(int wanted) const;
    // The trimmed, lower-cased text anywhere in the record.
    bool any_text_matches(const QString& find_text) const;

    // Shown forms.
    QString users_shown() const;
    QString results_shown() const;
    QString expiry_shown() const;       // yyyy-MM-dd
};
