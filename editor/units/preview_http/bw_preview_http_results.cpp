// The results page of a scored preview run, filled from the run's result
// record and texts.
#include "bw_preview_http.h"

#include "bw_text_fill.h"

#include <QDateTime>
#include <QRegularExpression>

namespace
{
// Author and user texts go into the page as text, never as markup.
QString escaped(const QString& text)
{
    // The apostrophe is replaced last, since toHtmlEscaped would turn the ampersand of an entity
    // already put in into &amp;. With it escaped as well, the text can also stand inside a
    // single-quoted attribute.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// Takes a time as the digits yyyyMMddhhmmss in one number, the form now_number builds for the run.
// A number that does not parse that way, such as 0, gives an invalid date and so an empty string.
QString run_time(qint64 number, const QString& format)
{
    return QDateTime::fromString(QString::number(number), QStringLiteral("yyyyMMddhhmmss")).toString(format);
}
}

// serve_path passes the end page's file as body and sends what comes back. Nothing is scored here:
// serve_post has the calculator fill the run's result and texts beforehand, and this method only
// reads them.
QByteArray bw_preview_http::results_page(const QByteArray& body) const
{
    const preview_run_record& run = owner.preview_run();
    const bw_tag_record& result = run.result;
    const QString page_text = bw_tag_record::utf8_text(body);
    const bw_tag_record page(page_text);
    // Only the inside of bw_main_page is sent. Templates are looked up in the whole page instead,
    // so they may stand outside that part and stay out of the reply.
    QString t = page.get_tag(QStringLiteral("bw_main_page"));
    if (t.isEmpty())
        t = page_text;
    // State 2 is the one treated differently below: it adds the try-again button and leaves the
    // custom note empty.
    const int state = run.try_again_state;

    // Category rows.
    QString rows;
    const QString row_template = page.get_tag(QStringLiteral("bw_category_template"));
    if (!row_template.isEmpty())
    {
        const bw_tag_record categories(result.get_tag(QStringLiteral("categories")));
        // Kept outside the loop so that the place reached carries over from one read to the next.
        qint64 position = 0;
        for (int i = 0; i < max_category_rows; ++i)
        {
            const bw_tag_record category(categories.read_tag_at(position, QStringLiteral("category")));
            // The first empty category ends the list, even when fewer than max_category_rows were
            // read.
            if (category.data.isEmpty())
                break;
            rows += bw_text_fill::fill(
                row_template,
                {{QStringLiteral("__cat_name__"), escaped(category.get_tag(QStringLiteral("cat_name")))},
                 {QStringLiteral("__cat_score__"), category.get_tag(QStringLiteral("cat_score"))},
                 {QStringLiteral("__cat_max__"), category.get_tag(QStringLiteral("cat_max"))},
                 {QStringLiteral("__cat_min__"), category.get_tag(QStringLiteral("cat_min"))},
                 {QStringLiteral("__cat_percent__"), category.get_tag(QStringLiteral("cat_percent"))},
                 {QStringLiteral("__cat_text__"), escaped(category.get_tag(QStringLiteral("cat_text")))}});
        }
    }

    // Without a category row the categories' part of the page (its table and
    // header) is left out.
    if (rows.isEmpty())
    {
        // The lazy match ends at the nearest closing tag, so content between two such parts
        // survives, and the dot option lets a part span several lines. This has to run before the
        // marker tags are stripped at the end, as it finds the part by them.
        static const QRegularExpression category_part(QStringLiteral("<bw_category_data>.*?</bw_category_data>"),
                                                      QRegularExpression::DotMatchesEverythingOption);
        t.remove(category_part);
    }

    // Warnings, one red paragraph per line.
    QString warnings;
    const QString warning = result.get_tag(QStringLiteral("warning"));
    if (!warning.isEmpty())
    {
        // Blank lines make no paragraph: two lines with an empty one between them give two
        // paragraphs. The join supplies the closing and opening tags between lines, the outer
        // strings the first and last.
        const QStringList lines = warning.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        warnings = QStringLiteral("<p><b style=\"color: #ff0000;\">") +
                   lines.join(QStringLiteral("</b></p>\n<p><b style=\"color: #ff0000;\">")) + QStringLiteral("</b></p>\n");
    }

    // Pre-test text comes first in both cases. With no failed screens the passed ones follow
    // without a heading, as there is nothing to tell them apart from.
    QString results_text;
    if (run.failed_results_text.isEmpty())
        results_text = run.pre_test_results_text + QLatin1Char('\n') + run.passed_results_text;
    else
    {
        // A heading stands only over screens it has: with no screen at full
        // marks the page shows the others' heading alone.
        results_text = run.pre_test_results_text + QLatin1Char('\n');
        if (!run.passed_results_text.isEmpty())
            results_text += QStringLiteral("<h2>") + text(QStringLiteral("ob_results_text.passed_screens")) +
                            QStringLiteral("</h2>\n") + run.passed_results_text;
        results_text += QStringLiteral("<h2>") + text(QStringLiteral("ob_results_text.failed_screens")) +
                        QStringLiteral("</h2>\n") + run.failed_results_text;
    }

    // Our own words: the answer marks of the results text, and the try-again
    // button's texts.
    QList<QPair<QString, QString>> own;
    // Pairs a placeholder with the last part of its text key, as the two can differ: __selected__
    // is filled from ob_results_text.selected_bold. These texts are not escaped, so markup in them
    // takes effect.
    const QList<QPair<QString, QString>> answers = {
        {QStringLiteral("__screen_score_mismatch__"), QStringLiteral("screen_score_mismatch")},
        {QStringLiteral("__selected__"), QStringLiteral("selected_bold")},
        {QStringLiteral("__true_selected__"), QStringLiteral("true_selected_bold")},
        {QStringLiteral("__false_selected__"), QStringLiteral("false_selected_bold")},
        {QStringLiteral("__not_selected__"), QStringLiteral("not_selected_italic")},
        {QStringLiteral("__no_answer__"), QStringLiteral("no_answer")},
        {QStringLiteral("__minimum__"), QStringLiteral("minimum")},
        {QStringLiteral("__limited_to__"), QStringLiteral("limited_to")},
        {QStringLiteral("__scaled_to__"), QStringLiteral("scaled_to")},
        {QStringLiteral("__confidence_text__"), QStringLiteral("confidence_text")},
        {QStringLiteral("__not_rated__"), QStringLiteral("not_rated")}};
    for (const auto& a : answers)
        own.append({a.first, text(QStringLiteral("ob_results_text.") + a.second)});
    QString try_again;
    if (state == 2)
    {
        own.append({QStringLiteral("__try_again_list__"), run.failed_screen_list});
        // Here one word serves as both placeholder and key: try_again_title fills
        // __try_again_title__ from ob_results_text.try_again_title.
        const QStringList keys = {QStringLiteral("try_again_title"), QStringLiteral("try_again_text"),
                                  QStringLiteral("try_again_button_text"), QStringLiteral("keep_result_button_text"),
                                  QStringLiteral("keep_result_confirmation")};
        for (const QString& key : keys)
            own.append({QStringLiteral("__") + key + QStringLiteral("__"), text(QStringLiteral("ob_results_text.") + key)});
        // The button is filled on its own first, because the page's single pass does not look
        // inside the values it inserts. Its template comes from the run's screens_info, not from
        // the page.
        try_again = bw_text_fill::fill(
            run.screens_info.get_tag(QStringLiteral("try_again_button_template")), own);
    }

    const bw_tag_record& user = owner.user_details();
    const QString date_format = owner.database_settings().get_tag(QStringLiteral("date_format_long_no_day"));
    // Escaping comes before the separator is replaced; the other way round the <br/> would show as
    // text.
    const QString note = state == 2 ? QString()
                                    : escaped(result.get_tag(QStringLiteral("custom_result_note")))
                                          .replace(QLatin1String("bwsep62marker"), QLatin1String("<br/>"));
    // One pass: a name or note that holds a placeholder's word stays as it is.
    QList<QPair<QString, QString>> placeholders = {
        {QStringLiteral("__title__"), escaped(run.content_record.get_tag(QStringLiteral("name")))},
        {QStringLiteral("__result_description__"), escaped(result.get_tag(QStringLiteral("result_description")))},
        {QStringLiteral("__custom_result_note__"), note},
        {QStringLiteral("__overall_score__"), result.get_tag(QStringLiteral("total"))},
        {QStringLiteral("__overall_max__"), result.get_tag(QStringLiteral("max"))},
        {QStringLiteral("__overall_min__"), result.get_tag(QStringLiteral("min"))},
        {QStringLiteral("__percent_str__"), result.get_tag(QStringLiteral("percent_str"))},
        {QStringLiteral("__user_display_name__"),
         escaped(user.get_tag(QStringLiteral("first_name")) + QLatin1Char(' ') + user.get_tag(QStringLiteral("last_name")))},
        {QStringLiteral("__version_number__"), result.get_tag(QStringLiteral("content_version"))},
        {QStringLiteral("__started__"), run_time(run.start_time, date_format)},
        {QStringLiteral("__ended__"), run_time(run.end_time, date_format)},
        {QStringLiteral("__category_scores__"), rows},
        {QStringLiteral("__warning__"), bw_text_fill::fill(warnings, own)},
        {QStringLiteral("__results_text__"), bw_text_fill::fill(results_text, own)},
        {QStringLiteral("__try_again__"), try_again}};
    // The page itself may use the same words outside the results text, so they join its list too.
    placeholders += own;
    t = bw_text_fill::fill(t, placeholders);

    // Only the tags go and their content stays. The bw_category_data pair is still here only when
    // there were category rows. Coming after the fill, this also strips such tags from unescaped
    // inserted texts, while escaped ones no longer match.
    const char* const markers[] = {"bw_all_scores", "bw_results_detail", "bw_confidence_data", "bw_feedback_data",
                                   "bw_max_min_data", "bw_category_data"};
    for (const char* marker : markers)
    {
        t.remove(QLatin1Char('<') + QLatin1String(marker) + QLatin1Char('>'));
        t.remove(QLatin1String("</") + QLatin1String(marker) + QLatin1Char('>'));
    }
    // serve_path takes the content length from these bytes, so any change to the page has to
    // happen before this.
    return t.toUtf8();
}
