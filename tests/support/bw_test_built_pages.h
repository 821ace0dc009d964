#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// What a candidate's browser would find in the files a build made: no word
// the build fills left in a page, and every label of the control page's
// script there and set.
class bw_test_built_pages
{
public:
    // Words the build fills; the escape words of posted answers (__bw_...__)
    // are the runner's own.
    static const QRegularExpression& placeholder();
    // The texts the control page's script shows as labels, by property name.
    static QHash<QString, QString> script_texts(const QString& page);
    // Empty when the built pages of a preview (5) or an export (7) hold no
    // placeholder and the control page every label (for an export also the
    // month and day names of the specification); else what is wrong.
    static QString check(const QStringList& names, const QList<QByteArray>& data, int publish_type,
                         const QString& specification);
    // The answers the control page would post for a run left unanswered:
    // every screen's initial values, its maximum and minimum, 65 seconds each.
    // Empty when the page lacks its arrays.
    static QString unanswered_run(const QString& control_page);
    // What a preview server at base_url (ending in "/") answers a browser
    // that opens the start page and then posts the run; empty when either
    // request gets no answer.
    static QString served_results_page(const QString& base_url, const QString& run_data);
    // Empty when a served results page holds no placeholder, no label left
    // out before its colon or figure, and every results label of the
    // specification; else what is wrong.
    static QString check_results_page(const QString& page, const QString& specification);
    // The files under a folder (an export's, say), by their paths below it;
    // false when one cannot be read.
    static bool read_folder(const QString& folder, QStringList& names, QList<QByteArray>& data);
};
