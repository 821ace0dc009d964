#pragma once

#include "bw_tag_record.h"
#include "category_tally.h"
#include "preview_run_record.h"
#include "screen_limits.h"
#include "selection_pool.h"
#include "user_record.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The result calculator of a preview run: picks the screens of a run and
// scores a finished one from the built "screens_info" and the posted run
// data, all kept in the run record. Made for one request and deleted after it.
class bw_exam_calc : public QObject
{
    Q_OBJECT

public:
    explicit bw_exam_calc(QObject* parent = nullptr);

    // The content editor that made it (the parent).
    QObject* edit = nullptr;
    // Only writes the log.
    bw_tag_record log_record;

    void select_screens(preview_run_record& run);
    // The user id written as "uid", or an empty text when the calculation was
    // abandoned (logged).
    QString calculate_result(bool timed_out, preview_run_record& run, user_record user);
    void fill_result_texts(QString& text, const preview_run_record& run);

protected:
    // 0..32767: the shuffle keys.
    virtual int random_value();
    // 0..n-1: a position in a pool of n screens. A value outside is still
    // handled (corrected or ending a pass, logged).
    virtual int random_position(int n);

    // One scored element.
    struct element_score
    {
        bool counted = false;
        qint64 score = 0;
        qint64 min = 20000;
        qint64 max = -20000;
    };
    // Scores element i of a screen (its e_element_type, marks as listed,
    // answer with the escapes turned back) and fills its placeholders in the
    // text; false when the calculation must be abandoned (logged).
    bool score_element(int type, const QString& marks_text, const QString& answer, int i, bw_tag_record& text,
                       element_score& out);

private:
    // Working data of one calculation.
    struct walk_data;

    QString log_prefix;

    void log(const QString& text, bool with_prefix = true);
    int pick_position(const selection_pool& pool, bool forced, const preview_run_record& run, bool& in_range);

    bool prepare(preview_run_record& run, walk_data& w);
    void preparation_screens(preview_run_record& run, walk_data& w);
    bool walk_screens(preview_run_record& run, walk_data& w);
    bool walk_one_screen(preview_run_record& run, walk_data& w, int p);
    bool match_field(int type, const QList<qint64>& marks, const QStringList& accepted, const QString& answer,
                     qint64& score);
    QString screen_feedback(const walk_data& w, int s, qint64 screen_score, const screen_limits& limits,
                            const QList<screen_limits>& elements);
    bool write_result(bool timed_out, preview_run_record& run, user_record& user, walk_data& w, QString& uid);
    bool percentage(qint64 score, qint64 min, qint64 max, qint64& percent);
};
