// Objects that show without taking an answer: shapes, videos, audio clips,
// pictures and the start button.
#include "bw_main_app.h"

#include "build_text.h"

namespace
{
struct placement
{
    qint64 left, top, width, height;
};

// A position tag without a number falls back to 100, as in the place function for menus and
// fields.
placement placement_of(const bw_tag_record& object)
{
    return {object.get_tag_int(QStringLiteral("position.left"), 100), object.get_tag_int(QStringLiteral("position.top"), 100),
            object.get_tag_int(QStringLiteral("position.width"), 100),
            object.get_tag_int(QStringLiteral("position.height"), 100)};
}

// Does not fill __z_index__; shapes and pictures do that themselves after the call.
void place(QString& snippet, const placement& p)
{
    snippet.replace(QLatin1String("__height__"), QString::number(p.height));
    snippet.replace(QLatin1String("__width__"), QString::number(p.width));
    snippet.replace(QLatin1String("__left__"), QString::number(p.left));
    snippet.replace(QLatin1String("__top__"), QString::number(p.top));
}
}

// Handles kinds 2, 12 and 13 with one outer template: a shape is the bare box, while a video or an
// audio clip goes into the box at __va_insert__. The order of the replacements matters, because
// text put in early is searched again by the later ones.
void bw_main_app::build_shape_or_media(screen_build& screen, const bw_tag_record& object, const QString& id, int otype)
{
    const bool video = otype == 12;
    const bool audio = otype == 13;
    const QString remote_video = object.get_tag(QStringLiteral("remote_video"));
    const QString remote_audio = object.get_tag(QStringLiteral("remote_audio"));
    // A video or audio clip without its link leaves nothing on the page, not even an empty box.
    if ((video && remote_video.isEmpty()) || (audio && remote_audio.isEmpty()))
        return;
    const bool hidden = object.get_tag_int(QStringLiteral("hidden"), 0) == 2;
    QString shown = QStringLiteral("visible");
    // A hidden shape or video is dropped altogether. A hidden audio clip is still built, without
    // controls, so that it can play unseen.
    if (hidden)
    {
        if (!audio)
            return;
        shown = QStringLiteral("hidden");
    }
    // An object that a feedback criterion shows starts out hidden, whatever its own setting. The
    // list is filled by object_pre_passes, which must have run before.
    const bool revealed = screen.shown_by_feedback.contains(id);
    if (revealed)
        shown = QStringLiteral("hidden");

    QString snippet = m_templates.value(QStringLiteral("shape"));
    snippet.replace(QLatin1String("__id__"), id);
    snippet.replace(QLatin1String("__visibility__"), shown);
    // A style number that the style settings do not know falls back to style ss0.
    bw_tag_record style(m_style_settings.get_tag(QStringLiteral("shape_styles.ss") + object.get_tag(QStringLiteral("style"))));
    if (style.is_empty())
        style = bw_tag_record(m_style_settings.get_tag(QStringLiteral("shape_styles.ss0")));
    const qint64 w = style.get_tag_int(QStringLiteral("line_width"), 0);

    if (audio)
    {
        // Autoplay is written only if the clip is not waiting for feedback; otherwise it would
        // sound before its feedback is shown. The id ending tells the cases apart: a clip that
        // waits and has no autostart gets "_na", and the others get "_a".
        const bool autostart = object.get_tag_int(QStringLiteral("autostart"), 0) == 2;
        QString insert = m_templates.value(QStringLiteral("audio"));
        insert.replace(QLatin1String("__controls__"), hidden ? QString() : QStringLiteral("controls"));
        insert.replace(QLatin1String("__autoplay__"), autostart && !revealed ? QStringLiteral("autoplay") : QString());
        insert.replace(QLatin1String("__id__"), id + (!autostart && revealed ? QStringLiteral("_na") : QStringLiteral("_a")));
        // Last: the link is author text.
        insert.replace(QLatin1String("__audiofilename__"), build_text::html_attribute(remote_audio));
        snippet.replace(QLatin1String("__va_insert__"), insert);
    }
    const placement p = placement_of(object);
    QString geometry_done = snippet;
    // The inner box lies inside the border by the line width on each side. With a width of 100 and
    // a line width of 3 it is 94 wide and starts at 3.
    geometry_done.replace(QLatin1String("__height2__"), QString::number(p.height - 2 * w));
    geometry_done.replace(QLatin1String("__width2__"), QString::number(p.width - 2 * w));
    geometry_done.replace(QLatin1String("__left2__"), QString::number(w));
    geometry_done.replace(QLatin1String("__top2__"), QString::number(w));
    place(geometry_done, p);
    // Videos and audio clips have no border or fill colour. The whole declarations are removed,
    // and the text must match the shape template character for character, or the placeholders stay
    // in the page.
    if (video || audio)
    {
        geometry_done.remove(QLatin1String("background-color: #__line_colour__;"));
        geometry_done.remove(QLatin1String("background-color: #__bg_colour__;"));
    }
    else
    {
        geometry_done.replace(QLatin1String("__line_colour__"), style.get_tag(QStringLiteral("line_colour")));
        geometry_done.replace(QLatin1String("__bg_colour__"), style.get_tag(QStringLiteral("fill_colour")));
    }
    geometry_done.replace(QLatin1String("__z_index__"), QString::number(object.get_tag_int(QStringLiteral("layer"), 1)));
    // Embed code is the feature: the video's text goes in as HTML, last, so
    // none of its words is taken for a placeholder.
    geometry_done.replace(QLatin1String("__va_insert__"), video ? remote_video : QString());
    screen.inner_html += geometry_done;
}

// The snippet joins the page only at the end, once there is image data, so a picture without
// usable data leaves neither a file nor a reference to one.
void bw_main_app::build_picture(screen_build& screen, const bw_tag_record& object, const QString& id)
{
    // A picture that another picture links to starts hidden, just as one that feedback shows does.
    const bool link_target = screen.picture_link_targets.contains(id);
    const QString shown =
        screen.shown_by_feedback.contains(id) || link_target ? QStringLiteral("hidden") : QStringLiteral("visible");
    QString snippet = m_templates.value(QStringLiteral("picture"));
    snippet.replace(QLatin1String("__id__"), id);
    snippet.replace(QLatin1String("__visibility__"), shown);
    const QString raw_link = object.get_tag(QStringLiteral("display_link_0"));
    const QString link = build_text::shortened_link(raw_link);
    // The picture's own link comes first. Only a picture without one gets the insert that targets
    // itself, and that only if another picture links to it; the rest get an empty insert.
    if (raw_link.size() >= 6 && !link.isEmpty())
    {
        QString insert = m_templates.value(QStringLiteral("picture_link"));
        insert.replace(QLatin1String("__target__"), link);
        snippet.replace(QLatin1String("__picture_link__"), insert);
    }
    else if (link_target)
    {
        QString insert = m_templates.value(QStringLiteral("picture_hide"));
        insert.replace(QLatin1String("__target__"), id);
        snippet.replace(QLatin1String("__picture_link__"), insert);
    }
    else
        snippet.replace(QLatin1String("__picture_link__"), QString());

    // An image stored for this object in the screen record is preferred and is always saved as
    // .png. If it is missing or under 21 bytes, the object's own image is used and the suffix is
    // worked out from its bytes.
    QByteArray image = QByteArray::fromBase64(screen.screen_record.get_tag(id + QStringLiteral("_pic_image")).toLatin1());
    QString suffix = QStringLiteral(".png");
    if (image.size() < 21)
    {
        image = QByteArray::fromBase64(object.get_tag(QStringLiteral("image")).toLatin1());
        suffix = build_text::image_suffix(image);
    }
    if (image.size() < 20)
        return;
    // The suffix in the snippet and in the file name must be the same, since the page finds the
    // picture by id and suffix.
    snippet.replace(QLatin1String("__suffix__"), suffix);
    add_file(id + suffix, image);
    place(snippet, placement_of(object));
    snippet.replace(QLatin1String("__z_index__"), QString::number(object.get_tag_int(QStringLiteral("layer"), 1)));
    screen.inner_html += snippet;
}

// File, suffix and size come from the style settings, so only left and top are read from the
// object. Its own width and height have no effect.
void bw_main_app::build_start_button(screen_build& screen, const bw_tag_record& object, const QString& id)
{
    QString snippet = m_templates.value(QStringLiteral("start_button"));
    snippet.replace(QLatin1String("__id__"), id);
    snippet.replace(QLatin1String("__file_name__"), m_style_settings.get_tag(QStringLiteral("start_button.file_name")));
    snippet.replace(QLatin1String("__suffix__"), m_style_settings.get_tag(QStringLiteral("start_button.suffix")));
    snippet.replace(QLatin1String("__width__"),
                    QString::number(m_style_settings.get_tag_int(QStringLiteral("start_button.width"), 100)));
    snippet.replace(QLatin1String("__height__"),
                    QString::number(m_style_settings.get_tag_int(QStringLiteral("start_button.height"), 100)));
    snippet.replace(QLatin1String("__left__"), QString::number(object.get_tag_int(QStringLiteral("position.left"), 100)));
    snippet.replace(QLatin1String("__top__"), QString::number(object.get_tag_int(QStringLiteral("position.top"), 100)));
    screen.inner_html += snippet;
}
