#include "exam_calc_reading.h"

bool exam_calc_reading::read_hundredths(const QString& text, qint64& value)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok || number > largest_hundredths || number < -largest_hundredths)
        return false;
    value = number;
    return true;
}

QList<qint64> exam_calc_reading::element_marks(const QString& text)
{
    QString marks_text = text;
    if (marks_text.contains(QLatin1String("bwdragdefault")))
    {
        marks_text.remove(QStringLiteral("bwdragdefault"));
        const QStringList parts = marks_text.split(QStringLiteral("bwdrg"));
        QStringList taken;
        for (int k = 0; k < parts.size(); ++k)
        {
            const QStringList items = parts.at(k).split(QLatin1Char(','));
            if (k == 0)
            {
                if (items.size() > 2)
                    taken.append(items.at(2));
            }
            else
            {
                taken.append(items.at(0));
            }
        }
        marks_text = taken.join(QLatin1Char(','));
    }
    QList<qint64> marks;
    const QStringList parts = marks_text.split(QLatin1Char(','));
    marks.reserve(parts.size());
    for (const QString& part : parts)
    {
        qint64 mark = 0;
        if (!read_hundredths(part, mark))
            mark = 0;
        marks.append(mark);
    }
    return marks;
}

QString exam_calc_reading::unescape_answer(QString text)
{
    text.replace(QStringLiteral("__bw_d_quote__"), QStringLiteral("\""));
    text.replace(QStringLiteral("__bw_s_quote__"), QStringLiteral("'"));
    text.replace(QStringLiteral("__bw_comma__"), QStringLiteral(","));
    text.replace(QStringLiteral("__bw_space__"), QStringLiteral(" "));
    text.replace(QStringLiteral("__bw_plus__"), QStringLiteral("+"));
    text.replace(QStringLiteral("__bw_return__"), QStringLiteral("\n"));
    return text;
}

QString exam_calc_reading::clean_answer(const QString& text)
{
    QString answer = text.simplified();
    if (answer.startsWith(QLatin1Char('"')))
        answer.remove(0, 1);
    if (answer.endsWith(QLatin1Char('"')))
        answer.chop(1);
    return answer;
}

QStringList exam_calc_reading::answer_lists(const QString& text)
{
    QString lists = text;
    if (lists.startsWith(QLatin1Char('[')))
        lists.remove(0, 1);
    if (lists.endsWith(QLatin1Char(']')))
        lists.chop(1);
    return lists.split(QStringLiteral("],["));
}

bool exam_calc_reading::take_element(bw_tag_record& record, const QString& key, QString& value, int& position)
{
    const QString open_tag = QLatin1Char('<') + key + QLatin1Char('>');
    const int open = record.data.indexOf(open_tag);
    if (open < 0)
        return false;
    const int value_start = open + open_tag.size();
    const QString close_tag = QLatin1String("</") + key + QLatin1Char('>');
    const int close = record.data.indexOf(close_tag, value_start);
    if (close < 0)
        return false;
    value = record.data.mid(value_start, close - value_start);
    record.data.remove(open, close + close_tag.size() - open);
    position = open;
    return true;
}

void exam_calc_reading::append_element(QString& text, const QString& key, const QString& value)
{
    text += QLatin1Char('<') + key + QLatin1Char('>') + value + QLatin1String("</") + key + QLatin1String(">\n");
}
