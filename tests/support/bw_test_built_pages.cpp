/*
 * Judges built pages by their text and fetches a results page from a running server. check goes
 * over the files of a build, which read_folder can supply from a folder as parallel lists of names
 * and contents. For the results, unanswered_run makes run data out of the control page,
 * served_results_page posts it, and check_results_page looks at what comes back. The two checks
 * return an empty string when all is well and otherwise the first fault, whereas for the two steps
 * between them an empty string means failure.
 */
#include "bw_test_built_pages.h"

#include "bw_tag_record.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QEventLoop>
#include <QTimer>
#include <QUrlQuery>

namespace
{
// A JavaScript array of the control page, as JSON.
// (The per-page arrays keep their names; the texts' names are scrambled.)
QJsonArray page_array(const QString& page, const QString& name)
{
    // The dot stops at a line's end, so the declaration must stand on one line. The match runs to
    // the first closing bracket and semicolon that end the line: var x = [[1,2],[3]]; gives
    // [[1,2],[3]], as the inner brackets have no semicolon behind them.
    const QRegularExpression declaration(QStringLiteral("var ") + name + QStringLiteral(" = (\\[.*?\\]);\\s*\\n"));
    const auto m = declaration.match(page);
    if (!m.hasMatch())
        return {};
    return QJsonDocument::fromJson(m.captured(1).replace(QLatin1Char('\''), QLatin1Char('"')).toUtf8()).array();
}

QString value_text(const QJsonValue& v)
{
    // Values that are neither text nor number, a missing one included, become 0.
    return v.isString() ? v.toString() : QString::number(v.toDouble());
}
}

const QRegularExpression& bw_test_built_pages::placeholder()
{
    // Names that begin with bw_ are let through: __run_token__ matches, __bw_x__ does not.
    static const QRegularExpression word(QStringLiteral("__(?!bw_)[A-Za-z][A-Za-z0-9_]*__"));
    return word;
}

QHash<QString, QString> bw_test_built_pages::script_texts(const QString& page)
{
    // An entry must have a line to itself and start in its first column: score_label: 'Score',
    // gives Score. Escapes inside the text stay as written, and of a repeated name the last one
    // counts.
    static const QRegularExpression line(QStringLiteral("^([a-z_]+): '(.*)',?$"), QRegularExpression::MultilineOption);
    QHash<QString, QString> texts;
    for (auto it = line.globalMatch(page); it.hasNext();)
    {
        const auto m = it.next();
        texts.insert(m.captured(1), m.captured(2));
    }
    return texts;
}

// Stops at the first fault. names and data must be parallel, and the control page is looked up by
// its bare name, so it has to lie at the top of the export, not in a subfolder.
QString bw_test_built_pages::check(const QStringList& names, const QList<QByteArray>& data, int publish_type,
                                   const QString& specification)
{
    int pages = 0;
    for (int k = 0; k < names.size() && k < data.size(); ++k)
    {
        if (!names.at(k).endsWith(QLatin1String(".html")))
            continue;
        // The results template, which the preview server and a server fill,
        // and the server's own control page, whose title and advice the
        // server fills.
        if (names.at(k) == QLatin1String("end_exam.html") || names.at(k) == QLatin1String("control_preview.html"))
            continue;
        ++pages;
        QString page = QString::fromUtf8(data.at(k));
        // The preview server fills the run's screens and its token as it
        // serves the start page.
        if (publish_type == 5)
            page.remove(QStringLiteral("__screen_number_list__")).remove(QStringLiteral("__run_token__"));
        const auto left = placeholder().match(page);
        // The message shows up to 300 characters before the placeholder. For one at position 50
        // the start is -250, and mid cuts that part off, leaving characters 0 to 149.
        if (left.hasMatch())
            return names.at(k) + QStringLiteral(" holds ") + left.captured() + QStringLiteral(" in ")
                   + page.mid(left.capturedStart() - 300, 400);
    }
    if (pages < 4)
        return QStringLiteral("only %1 pages built").arg(pages);

    const int control = names.indexOf(QStringLiteral("control.html"));
    if (control < 0)
        return QStringLiteral("no control page");
    const QString page = QString::fromUtf8(data.at(control));
    const QHash<QString, QString> texts = script_texts(page);
    // The advice is given only where the candidate may step through the result.
    QStringList labels = {QStringLiteral("screen_label"), QStringLiteral("no_answer_warning"),
                          QStringLiteral("finished_question"), QStringLiteral("score_label"), QStringLiteral("complete"),
                          QStringLiteral("not_started"), QStringLiteral("y_finished"), QStringLiteral("unrated"),
                          QStringLiteral("confidence"), QStringLiteral("comms_prob"), QStringLiteral("time_left")};
    if (publish_type == 7)
        labels << QStringLiteral("out_of") << QStringLiteral("score_text") << QStringLiteral("percent_text")
               << QStringLiteral("created_text") << QStringLiteral("ended_text") << QStringLiteral("max_text")
               << QStringLiteral("min_text") << QStringLiteral("finished") << QStringLiteral("created");
    else
        labels << QStringLiteral("step_through_advice");
    for (const QString& label : labels)
    {
        const QString text = texts.value(label).trimmed();
        // value gives an empty text for a missing label too, so contains is asked first to tell
        // the two apart.
        if (!texts.contains(label))
            return QStringLiteral("the control page has no ") + label;
        if (text.isEmpty())
            return label + QStringLiteral(" is empty");
        if (text.endsWith(QLatin1Char(':')))
            return label + QStringLiteral(": ") + text;
    }
    if (publish_type == 7)
    {
        // The dates of the result, in the installed names.
        const bw_tag_record spec(specification);
        const QStringList months = spec.get_tag(QStringLiteral("ob_results_text.months")).split(QLatin1Char(','));
        const QStringList days = spec.get_tag(QStringLiteral("ob_results_text.days")).split(QLatin1Char(','));
        // Splitting an empty text gives one empty name, so an empty list is reported as 1, not 0.
        if (months.size() != 12 || days.size() != 7)
            return QStringLiteral("the specification has %1 month and %2 day names").arg(months.size()).arg(days.size());
        for (const QString& name : months + days)
            if (name.trimmed().isEmpty() || !page.contains(QLatin1Char('\'') + name + QLatin1Char('\'')))
                return QStringLiteral("the control page lacks the name ") + name;
    }
    return QString();
}

// Builds one entry per screen in each list, in screen order. Limits [[10,0],[5,0]] with initial
// values [[1,2],[3]] give the scores [10,0,0],[5,0,0], the answers [1,2],[3], the times
// 65000,65000 and the confidence -1,-1. Both arrays must have the same length, since one index
// stands for the same screen in both; otherwise the result is empty.
QString bw_test_built_pages::unanswered_run(const QString& control_page)
{
    const QJsonArray initial = page_array(control_page, QStringLiteral("g_screen_initial_values"));
    const QJsonArray limits = page_array(control_page, QStringLiteral("g_screen_max_min_list"));
    if (initial.isEmpty() || initial.size() != limits.size())
        return QString();
    QStringList scores, answers, times, confidence;
    for (int s = 0; s < initial.size(); ++s)
    {
        const QJsonArray l = limits.at(s).toArray();
        scores << QStringLiteral("[%1,%2,0]").arg(value_text(l.at(0)), value_text(l.at(1)));
        QStringList values;
        for (const QJsonValue& v : initial.at(s).toArray())
            values << value_text(v);
        answers << QLatin1Char('[') + values.join(QLatin1Char(',')) + QLatin1Char(']');
        times << QStringLiteral("65000");
        confidence << QStringLiteral("-1");
    }
    return QStringLiteral("<screen_scores>") + scores.join(QLatin1Char(',')) + QStringLiteral("</screen_scores><screen_times>")
           + times.join(QLatin1Char(',')) + QStringLiteral("</screen_times><qalist>") + answers.join(QLatin1Char(','))
           + QStringLiteral("</qalist><palist></palist><screen_confidence>") + confidence.join(QLatin1Char(','))
           + QStringLiteral("</screen_confidence><t_record></t_record>");
}

QString bw_test_built_pages::served_results_page(const QString& base_url, const QString& run_data)
{
    QNetworkAccessManager network;
    auto wait = [](QNetworkReply* reply) {
        // A reply that is done does not emit finished again, so waiting for it would last the full
        // 30 seconds. After a timeout the body is whatever has come by then.
        if (!reply->isFinished())
        {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    };
    // The start page is fetched before the run is posted; when its body is empty, nothing is
    // posted.
    if (wait(network.get(QNetworkRequest(QUrl(base_url)))).isEmpty())
        return QString();
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("cmd"), QStringLiteral("end_exam.html"));
    // QUrlQuery leaves a plus sign as it is, and a form's reader takes it for a space. Written as
    // %2B, 1+2 arrives as 1+2 and not as 1 2.
    form.addQueryItem(QStringLiteral("bwdata"), QString(run_data).replace(QLatin1Char('+'), QStringLiteral("%2B")));
    form.addQueryItem(QStringLiteral("bwend"), QStringLiteral("bwend"));
    QNetworkRequest post{QUrl(base_url)};
    post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    return QString::fromUtf8(wait(network.post(post, form.toString(QUrl::FullyEncoded).toUtf8())));
}

QString bw_test_built_pages::check_results_page(const QString& page, const QString& specification)
{
    const auto left = placeholder().match(page);
    if (left.hasMatch())
        return left.captured() + QStringLiteral(" in\n") + page;
    // A label is never missing before its colon or its figure.
    static const QRegularExpression bare(QStringLiteral("(^|>|;)\\s*:|<td>\\s*</td><td><b>|<th>\\s*</th><th>\\S"),
                                         QRegularExpression::MultilineOption);
    // Finds a colon at the start of a line or straight after a tag or an entity, and an empty cell
    // before a bold figure or a filled header cell. <td>: 5 is caught, <td>Score: 5 is not.
    const auto empty = bare.match(page);
    if (empty.hasMatch())
        return empty.captured() + QStringLiteral(" in\n") + page;
    if (page.contains(QLatin1String("::")))
        return QStringLiteral(":: in\n") + page;
    const bw_tag_record spec(specification);
    // A content without categories has no categories' table, nor its header.
    const bool categories = page.contains(QLatin1String("class=\"bw_categories\""));
    for (const char* key : {"score_text", "percent_text", "maximum", "minimum", "category_text", "screen_time_text",
                            "version_text", "started_text", "ended_text", "minutes", "seconds"})
    {
        if (!categories && QLatin1String(key) == QLatin1String("category_text"))
            continue;
        const QString label = spec.get_tag(QStringLiteral("ob_results_text.") + QLatin1String(key));
        // The empty label is tested by itself, because contains is true for an empty text and
        // would let it pass.
        if (label.isEmpty() || !page.contains(label))
            return QStringLiteral("no label ") + QLatin1String(key) + QStringLiteral(" in\n") + page;
    }
    return QString();
}

// Appends to the lists without clearing them and, on false, leaves the files read so far. Names
// are relative to folder with forward slashes, such as media/a.png, in no sorted order. A folder
// that does not exist gives true and no files, which check then reports as only 0 pages built.
bool bw_test_built_pages::read_folder(const QString& folder, QStringList& names, QList<QByteArray>& data)
{
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        names.append(root.relativeFilePath(path));
        data.append(file.readAll());
    }
    return true;
}
