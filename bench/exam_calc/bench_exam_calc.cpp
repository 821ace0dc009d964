// Scoring a run of 500 and of 5,000 screens, five elements each (a button, a
// true/false, a flexible field, a menu and a drag) with 2 KB results texts,
// in three categories with pass rules. Target: ten times the screens cost at
// most eleven times the time. Medians of alternated rounds; a miss is printed
// and the program exits with a failure status.
#include "bw_exam_calc.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace
{
// Nothing is escaped, so a value may itself hold elements and nested calls build a record:
// el("cat", "0") gives <cat>0</cat> and a line end.
QString el(const QString& key, const QString& value)
{
    return QLatin1Char('<') + key + QLatin1Char('>') + value + QLatin1String("</") + key + QLatin1String(">\n");
}

// Gathers one entry per screen in parallel lists and joins them at the end. Position s must mean
// the same screen in each list, so an addition to the loop has to append exactly once per pass.
void make_run(preview_run_record& run, int screens)
{
    QStringList types, names, marks, limits, feedback, texts, scores, times, answers, numbers, confidence;
    QString filler;
    // Whole paragraphs of 73 characters are added until the length reaches 1,600, which takes 22
    // of them and gives 1,606.
    while (filler.size() < 1600)
        filler += QStringLiteral("<p>Some words of the screen's results text, as the build writes them.</p>");
    const QString text =
        QStringLiteral("<div><a onclick=\"return false;\">Screen __num__</a>") + filler +
        QStringLiteral("B:__selected_0__ __score_0__/__max_0__ TF:__tf_selected_1__ __score_1__/__max_1__ "
                       "F:<bwmu7ops2>bwmu4chicebwmu4chiceParisbwmu4chiceLyon</bwmu7ops2> __score_2__ "
                       "M:<bwmu7ops3>bwmu4chiceRedbwmu4chiceBlue</bwmu7ops3> __score_3__ "
                       "D:<bwmu7ops4>Leftbwmu4chiceRight</bwmu7ops4> __score_4__ S:__screen_score__/__screen_max__ "
                       "A:__adjusted_screen_score__ T:__screen_time_number__ F:__all_feedback_text__</div>");
    QString cats;
    for (int c = 0; c < 3; ++c)
    {
        QStringList members;
        // Steps of three from c put each screen in exactly one category: of 500 screens, c0 gets
        // 0, 3, ... 498 (167 screens), c1 also 167 and c2 166.
        for (int s = c; s < screens; s += 3)
            members << QString::number(s);
        cats += el(QStringLiteral("cat"), el(QStringLiteral("cat_name"), QStringLiteral("C%1").arg(c)) +
                                              el(QStringLiteral("cat_id"), QStringLiteral("c%1").arg(c)) +
                                              el(QStringLiteral("s_list"), members.join(QLatin1Char(','))));
    }
    for (int s = 0; s < screens; ++s)
    {
        // The five positions here match those of the names, the marks and the answers below, so an
        // element added to one must be added to all of them. The marks use bwelmk between elements
        // because their own values contain commas.
        types << QStringLiteral("1,3,5,11,10");
        names << QStringLiteral("b,t,f,m,d");
        marks << QStringLiteral("100,0bwelmk100,0,0bwelmk0,0,200,100bwelmk0,100,50bwelmkd,bwdragdefault,0bwdrg100,t1)bwdrg0,t2)");
        // Odd and even screens differ in limits and in answers, so the run is not one screen
        // repeated.
        limits << (s % 2 ? QStringLiteral("[600,0,1,500,0]") : QStringLiteral("[600,0,2,1000,-100]"));
        feedback << QStringLiteral("0bw8t0bw8t0bw8t0bw8tbw8tAllbwfb771bw8t1bw8t0bw8t0bw8tfbw8tField");
        texts << text;
        // The third number runs from 0 to 599 and starts again: screen 4,999 gets 199.
        scores << QStringLiteral("[600,0,%1]").arg(s % 600);
        times << QString::number(1000 * s);
        // Neither Pariss nor lyon equals the Paris and Lyon of the results text character for
        // character.
        answers << (s % 2 ? QStringLiteral("[1,2,Pariss,1,0]") : QStringLiteral("[0,1,lyon,2,1]"));
        numbers << QString::number(s);
        confidence << QString::number(s % 5);
    }
    // Joins the lists whose entries contain commas themselves, where a comma could not show where
    // a screen ends.
    const QString marker = QStringLiteral("bwsrn86marker");
    // Rule r2 refers to category c1 by the cat_id built above, so the two must change together.
    // The limits are bracketed entries joined by commas inside one more pair of brackets, which
    // makes a list of lists.
    run.screens_info.data =
        el(QStringLiteral("screen_cats"), cats) +
        el(QStringLiteral("c_record"),
           el(QStringLiteral("options_and_buttons"), el(QStringLiteral("show_confidence_menu"), QStringLiteral("1"))) +
               el(QStringLiteral("pass_rules"),
                  el(QStringLiteral("rule_list"), QStringLiteral("r1,r2")) +
                      el(QStringLiteral("r1"), el(QStringLiteral("cat"), QStringLiteral("0")) +
                                                   el(QStringLiteral("num"), QStringLiteral("50")) +
                                                   el(QStringLiteral("comp"), QStringLiteral("3")) +
                                                   el(QStringLiteral("level"), QStringLiteral("2"))) +
                      el(QStringLiteral("r2"), el(QStringLiteral("cat"), QStringLiteral("c1")) +
                                                   el(QStringLiteral("num"), QStringLiteral("40")) +
                                                   el(QStringLiteral("comp"), QStringLiteral("0")) +
                                                   el(QStringLiteral("text"), QStringLiteral("Low in C1"))))) +
        el(QStringLiteral("g_element_types_list"), types.join(marker)) +
        el(QStringLiteral("object_names_list"), names.join(marker)) +
        el(QStringLiteral("g_screen_marks_list"), marks.join(marker)) +
        el(QStringLiteral("g_screen_max_min_list"), QLatin1Char('[') + limits.join(QLatin1Char(',')) + QLatin1Char(']')) +
        el(QStringLiteral("screen_info_feedback_criteria"), feedback.join(marker)) +
        el(QStringLiteral("results_text"), texts.join(QStringLiteral("bw812screen"))) +
        el(QStringLiteral("feedback_template"), QStringLiteral("<p>__feedback_text__</p>")) +
        el(QStringLiteral("confidence_template"), QStringLiteral("<p>__confidence_rating__</p>"));
    run.run_data.data = el(QStringLiteral("screen_scores"), scores.join(QLatin1Char(','))) +
                        el(QStringLiteral("screen_times"), times.join(QLatin1Char(','))) +
                        el(QStringLiteral("qalist"), answers.join(QLatin1Char(','))) +
                        el(QStringLiteral("screen_confidence"), confidence.join(QLatin1Char(',')));
    run.screen_number_list = numbers.join(QLatin1Char(','));
}

double seconds_for(const preview_run_record& prepared)
{
    // The calculator leaves its result in the run it is given, so each timing works on its own
    // copy and the prepared run stays unscored for the next round. The copy is made before the
    // clock starts.
    preview_run_record run = prepared;
    run.try_again_state = 1;
    bw_exam_calc calc;
    // Processor time: the machine may be shared while it runs.
    timespec start {};
    timespec end {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    calc.calculate_result(false, run, user_record());
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    // The nanosecond difference may be negative and the sum still holds: from 1.9 s to 2.1 s is 1
    // - 0.8 = 0.2 s.
    const double seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    // A calculation that stopped early would look fast, so a result without a pass level ends the
    // program instead of entering the medians.
    if (!run.result.data.contains(QStringLiteral("<pass_level>")))
    {
        std::printf("the run was abandoned\n");
        std::exit(1);
    }
    return seconds;
}

// Takes its values by copy because it sorts them. An even count gives the upper of the two middle
// values, and an empty list makes at() throw.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}


struct figures
{
    double small = 0;
    double large = 0;
};

figures measure(const preview_run_record& small, const preview_run_record& large)
{
    std::vector<double> small_times;
    std::vector<double> large_times;
    // A first round of each size touches the memory and is left out.
    seconds_for(small);
    seconds_for(large);
    // The sizes alternate so that a slow spell of the machine falls on both; five rounds make the
    // median the third smallest time.
    for (int round = 0; round < 5; ++round)
    {
        small_times.push_back(seconds_for(small));
        large_times.push_back(seconds_for(large));
    }
    return {median(small_times), median(large_times)};
}
}

int main()
{
    const int base = 500;
    preview_run_record small;
    preview_run_record large;
    // Both runs are built once, outside the timings, and serve both measurements.
    make_run(small, base);
    make_run(large, base * 10);

    // Judged with freed blocks kept by the allocator, so a round reuses
    // memory already touched: the calculator's own work.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024 * 1024);
    // These settings hold for the whole process from the call on, so they must come before the
    // measurement they are meant for.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    const figures warm = measure(small, large);
    // For information: every large block fresh from the system, paying the
    // first touch of each page (several ms per MB on some machines).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Setting a threshold also stops glibc from raising the mapping threshold by itself as large
    // blocks are freed, so 128 KB stays in force during these rounds.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    const figures fresh = measure(small, large);

    // Only the warm figures decide the exit status. For example, 0.020 s and 0.210 s give 10.5,
    // which passes; exactly 11 passes too.
    const double ratio = warm.large / warm.small;
    std::printf("memory touched beforehand (judged)\n");
    std::printf("  calculate_result, %d screens: %.4f s\n", base, warm.small);
    std::printf("  calculate_result, %d screens: %.4f s\n", base * 10, warm.large);
    std::printf("  ratio: %.2f (target at most 11)\n", ratio);
    std::printf("fresh memory (for information)\n");
    std::printf("  calculate_result, %d screens: %.4f s\n", base, fresh.small);
    std::printf("  calculate_result, %d screens: %.4f s\n", base * 10, fresh.large);
    std::printf("  ratio: %.2f\n", fresh.large / fresh.small);
    if (ratio > 11)
    {
        std::printf("MISS: ten times the screens cost %.2f times the time\n", ratio);
        return 1;
    }
    return 0;
}
