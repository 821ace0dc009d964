/*
 * Removes from typed text the tags that records use as markup, so that the text cannot be taken
 * for record structure when it is stored. clean() runs remove_reserved() until a pass finds
 * nothing, then logs how many tags went; other tags, such as <b>, stay.
 */
#include "bw_author_text.h"

#include "bw_tag_record.h"

#include <QRegularExpression>

// Built on the first call and shared after that. A record key missing here, unless it starts with
// bw or comes in as an extra key, passes through clean() unchanged.
const QStringList& bw_author_text::record_keys()
{
    static const QStringList keys = {
        // object records
        "otype", "hidden", "locked", "layer", "note", "name", "autostart", "object_number", "position", "left",
        "top", "width", "height", "style", "bwml", "background_style", "image", "marks_array",
        "mark_if_not_selected", "mark_if_unmatched", "mark_if_selected", "mark_if_true_selected",
        "mark_if_false_selected", "field_type", "fb_target", "fb_condition", "fb_mark_1", "fb_mark_2", "text_link",
        "control_link", "display_link_0", "display_link_1", "display_link_2", "display_link_3", "display_link_4",
        "local_audio", "local_video", "remote_audio", "remote_video",
        // screen records
        "bwid", "file_type", "screen_type", "groups_list", "object_list", "results_text_list",
        // list separators inside object data
        "b6w", "q3m", "bwb", "bws", "sid", "mk", "tg"};
    return keys;
}

namespace
{
// One pass; a removal can join its neighbours into a new tag ("<<b6w>b6w>"),
// so the caller repeats until a pass removes nothing.
int remove_reserved(QString& text, const QStringList& extra_keys)
{
    // Matches opening and closing tags without attributes; a space inside the brackets prevents a
    // match.
    static const QRegularExpression tag_shape("<(/?)([A-Za-z0-9_.\\-]+)>");
    QString result;
    result.reserve(text.size());
    int from = 0;
    int removed = 0;
    auto it = tag_shape.globalMatch(text);
    while (it.hasNext())
    {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(2);
        const bool reserved = name.startsWith("bw") || bw_author_text::record_keys().contains(name)
                              || extra_keys.contains(name);
        if (!reserved)
            continue;
        // from moves only past removed tags, so kept ones are copied with the text around them: in
        // a<b>c<left>d the piece a<b>c is added at <left>, and d follows at the end.
        result += text.mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        ++removed;
    }
    if (removed > 0)
        text = result + text.mid(from);
    return removed;
}
}

QString bw_author_text::clean(QString text, QStringList extra_keys)
{
    int removed = 0;
    // A pass that removes something shortens the text, so the loop ends. <<b6w>b6w> becomes <b6w>,
    // then nothing, and removed is 2.
    while (const int pass = remove_reserved(text, extra_keys))
        removed += pass;
    if (removed == 0)
        return text;
    QString result = text;
    bw_tag_record log;
    log.write_log(log_warning,
                  QString("Typed text held %1 tag-shaped sequence(s) that records use; they were removed before storing.")
                      .arg(removed),
                  log_editor);
    return result;
}
