#pragma once

// What the calculator's tests share: scripted random draws, the private log
// folder, and a small test built from per-screen parts.

#include "bw_exam_calc.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Draws come from scripted lists; an exhausted list gives 0.
class scripted_calc : public bw_exam_calc
{
public:
    QList<int> values;
    QList<int> positions;
    int value_calls = 0;
    int position_calls = 0;

protected:
    int random_value() override
    {
        ++value_calls;
        return values.isEmpty() ? 0 : values.takeFirst();
    }
    int random_position(int) override
    {
        ++position_calls;
        return positions.isEmpty() ? 0 : positions.takeFirst();
    }
};

// The log writer puts the calculator's lines under the program folder; each
// test points that at a folder of its own and reads the messages back.
class calc_log
{
public:
    calc_log()
    {
        bw_tag_record::set_program_folder(folder.path());
        clear();
    }
    ~calc_log()
    {
        bw_tag_record::set_program_folder(QString());
    }
    void clear()
    {
        QDir logs(folder.path() + QStringLiteral("/default_path/logs"));
        logs.removeRecursively();
        logs.mkpath(QStringLiteral("."));
    }
    // The messages of every record, in order.
    QStringList messages() const
    {
        QFile file(folder.path() + QStringLiteral("/default_path/logs/latest.bwlog"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(file.readAll());
        QStringList out;
        for (const QString& record : text.split(QStringLiteral("bwlogbrk"), Qt::SkipEmptyParts))
        {
            // time, category, server, level, message (with the program suffix)
            const QStringList fields = record.split(QStringLiteral("bwlogsep"));
            if (fields.size() < 5)
                continue;
            QString message = fields.mid(4).join(QStringLiteral("bwlogsep"));
            const int suffix = message.lastIndexOf(QStringLiteral(" ("));
            if (suffix >= 0)
                message.truncate(suffix);
            out.append(fields.at(1) + QLatin1Char('|') + fields.at(3) + QLatin1Char('|') + message);
        }
        return out;
    }

private:
    QTemporaryDir folder;
};

// One screen of a test as the build lists it.
struct screen_parts
{
    QString types = QStringLiteral("1");
    QString marks = QStringLiteral("100,0");
    QString limits = QStringLiteral("100,0,0,0,-999900");
    QString text;
    QString feedback;
    QString names = QStringLiteral("el0");
    QString answers = QStringLiteral("1");
    QString reported = QStringLiteral("100,0,100");
};

inline QString element(const QString& key, const QString& value)
{
    return QLatin1Char('<') + key + QLatin1Char('>') + value + QLatin1String("</") + key + QLatin1String(">\n");
}

// screens_info and run_data for these screens (screen number = position);
// extra texts go first, so their keys win over the lists'.
inline void make_run(preview_run_record& run, const QList<screen_parts>& screens, const QString& extra_info = {},
                     const QString& extra_data = {})
{
    QStringList types, marks, limits, texts, feedback, names, answers, reported, times;
    for (const screen_parts& s : screens)
    {
        types << s.types;
        marks << s.marks;
        limits << QLatin1Char('[') + s.limits + QLatin1Char(']');
        texts << s.text;
        feedback << s.feedback;
        names << s.names;
        answers << s.answers;
        reported << QLatin1Char('[') + s.reported + QLatin1Char(']');
        times << QStringLiteral("1000");
    }
    const QString marker = QStringLiteral("bwsrn86marker");
    run.screens_info.data = extra_info + element(QStringLiteral("g_element_types_list"), types.join(marker)) +
                            element(QStringLiteral("object_names_list"), names.join(marker)) +
                            element(QStringLiteral("g_screen_marks_list"), marks.join(marker)) +
                            element(QStringLiteral("g_screen_max_min_list"), limits.join(QLatin1Char(','))) +
                            element(QStringLiteral("screen_info_feedback_criteria"), feedback.join(marker)) +
                            element(QStringLiteral("results_text"), texts.join(QStringLiteral("bw812screen"))) +
                            element(QStringLiteral("feedback_template"), QStringLiteral("[__feedback_text__]")) +
                            element(QStringLiteral("confidence_template"), QStringLiteral("{__confidence_rating__}"));
    run.run_data.data = extra_data + element(QStringLiteral("screen_scores"), reported.join(QLatin1Char(','))) +
                        element(QStringLiteral("screen_times"), times.join(QLatin1Char(','))) +
                        element(QStringLiteral("qalist"), QLatin1Char('[') + answers.join(QStringLiteral("],[")) +
                                                              QLatin1Char(']'));
    QStringList numbers;
    for (int k = 0; k < screens.size(); ++k)
        numbers << QString::number(k);
    run.screen_number_list = numbers.join(QLatin1Char(','));
    run.try_again_state = 1;
}
