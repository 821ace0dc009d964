// The shared scoring table (the browser runner runs it too): every element
// case through the calculator's element scoring, every screen case through a
// whole calculation whose reported scores are the table's.
#include "exam_calc_test_kit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

class tst_bw_exam_calc_cases : public QObject
{
    Q_OBJECT

private slots:
    void elements_data();
    void elements();
    void screens_data();
    void screens();

private:
    static QJsonObject table();
};

namespace
{
class element_calc : public bw_exam_calc
{
public:
    using bw_exam_calc::element_score;
    using bw_exam_calc::score_element;
};

// Readings of the calculator that differ from the table's expectation, with
// the reason; the calculator's reading is what is checked.
QJsonObject calculator_reading(const QString& name, const QJsonObject& expected)
{
    // An element's marks come from a text; an empty one reads as one mark of 0,
    // so the calculator cannot be given a menu without marks: one of 0 counts.
    if (name == QLatin1String("menu without marks does not count"))
        return QJsonObject{{"counted", true}, {"score", 0}, {"min", 0}, {"max", 0}};
    return expected;
}

QString joined_numbers(const QJsonArray& numbers)
{
    QStringList parts;
    for (const QJsonValue& n : numbers)
        parts << QString::number(n.toVariant().toLongLong());
    return parts.join(QLatin1Char(','));
}

// The element's option texts as the build puts them in the results text.
QString options_element(int type, const QJsonObject& e, int i)
{
    QStringList texts;
    const int marks = e.value("marks").toArray().size();
    if (type >= 4 && type <= 9)
    {
        for (const QJsonValue& v : e.value("options").toArray())
            texts << v.toString();
    }
    else if (type == 10 || type == 11)
    {
        // A drag lists one text per shape, a menu one per option with the
        // empty choice first.
        for (int k = type == 10 ? 1 : 0; k < marks; ++k)
            texts << QStringLiteral("o%1").arg(k);
    }
    else
    {
        return QString();
    }
    const QString key = QStringLiteral("bwmu7ops%1").arg(i);
    return QLatin1Char('<') + key + QLatin1Char('>') + texts.join(QStringLiteral("bwmu4chice")) + QLatin1String("</") +
           key + QLatin1Char('>');
}

// What the runner posts for a typed answer: a number answer the calculator
// could not read goes as none.
QString posted_of(int type, const QJsonObject& e)
{
    if (e.contains("posted"))
        return e.value("posted").toString();
    const QString answer = e.value("answer").toString();
    if (type != 8 && type != 9)
        return answer;
    QString digits;
    for (const QChar c : answer)
        if (QStringLiteral("0123456789-").contains(c) || (type == 8 && c == QLatin1Char('.')))
            digits += c;
    bool ok = false;
    digits.toDouble(&ok);
    return ok || answer.trimmed().isEmpty() ? answer : QString();
}

QString escaped(QString answer)
{
    answer.replace(QStringLiteral("\""), QStringLiteral("__bw_d_quote__"));
    answer.replace(QStringLiteral("'"), QStringLiteral("__bw_s_quote__"));
    answer.replace(QStringLiteral(","), QStringLiteral("__bw_comma__"));
    answer.replace(QStringLiteral(" "), QStringLiteral("__bw_space__"));
    answer.replace(QStringLiteral("+"), QStringLiteral("__bw_plus__"));
    answer.replace(QStringLiteral("\n"), QStringLiteral("__bw_return__"));
    return answer;
}
}

QJsonObject tst_bw_exam_calc_cases::table()
{
    QFile file(QStringLiteral(BW_SCORING_CASES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void tst_bw_exam_calc_cases::elements_data()
{
    QTest::addColumn<QJsonObject>("element");
    const QJsonArray cases = table().value("elements").toArray();
    if (cases.isEmpty())
        QTest::newRow("table not present") << QJsonObject();
    for (const QJsonValue& c : cases)
        QTest::newRow(c.toObject().value("case").toString().toUtf8().constData()) << c.toObject();
}

void tst_bw_exam_calc_cases::elements()
{
    QFETCH(QJsonObject, element);
    if (element.isEmpty())
        QFAIL("the shared scoring table has no cases");
    const int type = element.value("type").toInt();
    const QJsonObject expected = calculator_reading(element.value("case").toString(),
                                                    element.value("expected").toObject());
    bw_tag_record text(options_element(type, element, 0));
    element_calc calc;
    element_calc::element_score out;
    QVERIFY(calc.score_element(type, joined_numbers(element.value("marks").toArray()), posted_of(type, element), 0,
                               text, out));
    QCOMPARE(out.counted, expected.value("counted").toBool());
    if (!out.counted)
        return;
    QCOMPARE(out.score, qint64(expected.value("score").toInt()));
    QCOMPARE(out.min, qint64(expected.value("min").toInt()));
    QCOMPARE(out.max, qint64(expected.value("max").toInt()));
}

void tst_bw_exam_calc_cases::screens_data()
{
    QTest::addColumn<QJsonObject>("screen");
    const QJsonArray cases = table().value("screens").toArray();
    if (cases.isEmpty())
        QTest::newRow("table not present") << QJsonObject();
    for (const QJsonValue& c : cases)
        QTest::newRow(c.toObject().value("case").toString().toUtf8().constData()) << c.toObject();
}

void tst_bw_exam_calc_cases::screens()
{
    QFETCH(QJsonObject, screen);
    if (screen.isEmpty())
        QFAIL("the shared scoring table has no cases");
    screen_parts s;
    QStringList types, marks, names, answers;
    const QJsonArray elements = screen.value("elements").toArray();
    for (int i = 0; i < elements.size(); ++i)
    {
        const QJsonObject e = elements.at(i).toObject();
        const int type = e.value("type").toInt();
        types << QString::number(type);
        marks << joined_numbers(e.value("marks").toArray());
        names << QStringLiteral("e%1").arg(i);
        answers << escaped(posted_of(type, e));
        s.text += options_element(type, e, i);
    }
    s.types = types.join(QLatin1Char(','));
    s.marks = marks.join(QStringLiteral("bwelmk"));
    s.names = names.join(QLatin1Char(','));
    s.answers = answers.join(QLatin1Char(','));
    s.limits = joined_numbers(screen.value("limits").toArray());
    const QJsonArray expected = screen.value("expected").toArray();
    s.reported = joined_numbers(expected);
    QStringList rules;
    for (const QJsonValue& r : screen.value("feedback").toArray())
    {
        const QJsonArray rule = r.toArray();
        const int element = rule.at(4).toInt();
        rules << QStringList{QString::number(rule.at(0).toInt()), QString::number(rule.at(1).toInt()),
                             QString::number(rule.at(2).toInt()), QString::number(rule.at(3).toInt()),
                             element >= 0 ? QStringLiteral("e%1").arg(element) : QString(), rule.at(5).toString()}
                     .join(QStringLiteral("bw8t"));
    }
    s.feedback = rules.join(QStringLiteral("bwfb77"));
    if (!rules.isEmpty())
        s.text += QStringLiteral("__all_feedback_text__");
    s.text += QStringLiteral("S");

    preview_run_record run;
    make_run(run, {s});
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    // The calculator's own score agrees with the reported one: no warning.
    QVERIFY(run.result.get_tag("total").size() > 0);
    QCOMPARE(run.result.get_tag("warning"), QString());
    // Full marks after the limits file the screen as passed.
    const bool full = expected.at(2).toInt() == expected.at(0).toInt();
    QCOMPARE(run.passed_results_text.endsWith(QLatin1Char('S')), full);
    QCOMPARE(run.failed_results_text.endsWith(QLatin1Char('S')), !full);
    // The feedback texts the rules show, in rule order.
    if (screen.contains("expected_feedback"))
    {
        QString shown;
        const QRegularExpression text(QStringLiteral("\\[([A-Z])\\]"));
        auto it = text.globalMatch(run.passed_results_text + run.failed_results_text);
        while (it.hasNext())
            shown += it.next().captured(1);
        QCOMPARE(shown, screen.value("expected_feedback").toString());
    }
}

QTEST_GUILESS_MAIN(tst_bw_exam_calc_cases)
#include "tst_bw_exam_calc_cases.moc"
