#pragma once

#include "bw_tag_record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Reads a build's "screens_info" as the result calculation does: the screen
// groups and categories for the screen selection, the per-screen lists for
// the scoring, the results texts with their answer elements, the pass rules
// and pass levels. Written from what the calculation reads, not from what the
// build writes, so a test of the build holds it to that contract.
class bw_test_screens_info
{
public:
    struct category
    {
        QString name;
        QString text;
        QString id;
        int type = 0;
        int force = 0;
        QStringList screens;
    };

    struct limits
    {
        qint64 max = 0;
        qint64 min = 0;
        qint64 score_max_type = 0;
        qint64 max_limit = 0;
        qint64 min_limit = 0;
    };

    struct pass_rule
    {
        QString id;
        QString cat;
        qint64 rule_type = 0;
        qint64 num = 0;
        qint64 comp = -1;
        qint64 level = 0;
        QString text;
        qint64 try_again = 0;
    };

    struct pass_level
    {
        qint64 pass = 0;
        QString result_description;
    };

    bw_tag_record record;

    explicit bw_test_screens_info(const QString& text);

    // Screen selection.
    QStringList display_first_screens() const;
    QStringList display_last_screens() const;
    QStringList normal_screens() const;
    QStringList non_category_screens() const;
    QList<category> categories() const;

    // Per screen number, as the scoring splits them.
    QStringList element_types_entries() const;
    QStringList marks_entries() const;
    QStringList object_names_entries() const;
    QStringList feedback_criteria_entries() const;
    QStringList results_texts() const;
    QStringList pre_test_texts() const;
    QStringList pre_types_entries() const;
    // The limits of every screen; false with the failing entry's position when
    // an entry has not five integers.
    bool max_min(QList<limits>& out, int* failed_at = nullptr) const;

    // One screen's element types; a part that is not a number counts as 0.
    static QList<int> element_types(const QString& entry);
    // One screen's elements' marks texts (split at "bwelmk").
    static QStringList element_mark_texts(const QString& entry);
    // The marks of one element, drag elements decoded from their coded form.
    static QList<qint64> element_marks(const QString& element_text);
    // The option texts of answer element i of a results text; found false
    // when the text holds no such element.
    static QStringList options(const QString& results_text, int i, bool* found = nullptr);
    // The screen title the score mismatch warning names.
    static QString title(const QString& results_text);

    // Result.
    QString bwid() const;
    QString content_version() const;
    // The rules in "rule_list" order up to the first one without a record.
    QList<pass_rule> pass_rules() const;
    pass_level level(qint64 n) const;
    QString result_text(const QString& key) const;
};
