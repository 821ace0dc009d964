// The calculator's frame: construction, logging, random draws, result texts.
#include "bw_exam_calc.h"

#include <QRandomGenerator>

// Supplies the random draws, the log lines and the final wording for the calculator. Scoring
// writes neutral placeholders such as __selected__ into the texts, and fill_result_texts swaps
// them for the wording held in the run's screens_info, so it has to work on a text that scoring
// has finished with. The parent owns the calculator and is also kept in edit.
bw_exam_calc::bw_exam_calc(QObject* parent)
    : QObject(parent)
    , edit(parent)
{
}

int bw_exam_calc::random_value()
{
    return static_cast<int>(QRandomGenerator::global()->bounded(32768));
}

int bw_exam_calc::random_position(int n)
{
    // The bound itself is excluded, so a pool of 5 gives 0 to 4. An empty pool gives 0 without
    // drawing from an empty range.
    return n > 0 ? static_cast<int>(QRandomGenerator::global()->bounded(n)) : 0;
}

void bw_exam_calc::log(const QString& text, bool with_prefix)
{
    log_record.write_log(log_critical, (with_prefix ? log_prefix : QString()) + text, log_shared_classes);
}

void bw_exam_calc::fill_result_texts(QString& text, const preview_run_record& run)
{
    static const char* const placeholders[][2] = {
        {"__screen_score_mismatch__", "ob_results_text.screen_score_mismatch"},
        {"__selected__", "ob_results_text.selected_bold"},
        {"__true_selected__", "ob_results_text.true_selected_bold"},
        {"__false_selected__", "ob_results_text.false_selected_bold"},
        {"__not_selected__", "ob_results_text.not_selected_italic"},
        {"__no_answer__", "ob_results_text.no_answer"},
        {"__minimum__", "ob_results_text.minimum"},
        {"__limited_to__", "ob_results_text.limited_to"},
        {"__scaled_to__", "ob_results_text.scaled_to"},
        {"__confidence_text__", "ob_results_text.confidence_text"},
        {"__not_rated__", "ob_results_text.not_rated"},
        {"__minutes__", "ob_results_text.minutes"},
        {"__seconds__", "ob_results_text.seconds"},
    };
    for (const auto& pair : placeholders)
    {
        const QString placeholder = QLatin1String(pair[0]);
        if (text.contains(placeholder))
            text.replace(placeholder, run.screens_info.get_tag(QLatin1String(pair[1])));
    }
}
