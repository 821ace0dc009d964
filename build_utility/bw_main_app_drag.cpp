// Drag items and the shapes they may be dropped on.
#include "bw_main_app.h"

#include "build_text.h"

// Adds one entry for this item to each of the screen's element lists, which run in parallel. The
// screen's target_shapes and published_selections must be filled before the call, as the targets
// and the best answer are looked up in them.
void bw_main_app::build_drag(screen_build& screen, const bw_tag_record& object, const QString& id)
{
    QString snippet = m_templates.value(QStringLiteral("drag"));
    snippet.replace(QLatin1String("__id__"), id);
    qint64 left = object.get_tag_int(QStringLiteral("position.left"), 100);
    qint64 top = object.get_tag_int(QStringLiteral("position.top"), 100);
    qint64 width = object.get_tag_int(QStringLiteral("position.width"), 100);
    qint64 height = object.get_tag_int(QStringLiteral("position.height"), 100);
    const bw_tag_record& record = screen.screen_record;
    const QByteArray image = QByteArray::fromBase64(record.get_tag(id + QStringLiteral("_drag_image")).toLatin1());
    // Fewer than 21 decoded bytes count as no picture, and the item then keeps the object's own
    // place and size.
    if (image.size() >= 21)
    {
        snippet.replace(QLatin1String("__suffix__"), QStringLiteral(".png"));
        add_file(id + QStringLiteral(".png"), image);
        // The picture starts further out than the object by the adjustment, so a left of 100 with
        // an adjustment of 4 becomes 96. Everything below uses these shifted values.
        const qint64 adjustment = record.get_tag_int(id + QStringLiteral("_drag_adjustment"), 0);
        left -= adjustment;
        top -= adjustment;
        width = record.get_tag_int(id + QStringLiteral("_width"), 0);
        height = record.get_tag_int(id + QStringLiteral("_height"), 0);
    }
    snippet.replace(QLatin1String("__z_index__"), QString::number(object.get_tag_int(QStringLiteral("layer"), 1)));
    snippet.replace(QLatin1String("__height__"), QString::number(height));
    snippet.replace(QLatin1String("__width__"), QString::number(width));
    snippet.replace(QLatin1String("__left__"), QString::number(left));
    snippet.replace(QLatin1String("__top__"), QString::number(top));
    screen.inner_html += snippet;

    // One target item per entry that names a shape or is not ticked; the
    // answer a script gives is the item's position among them.
    QStringList items;
    QStringList names;
    QHash<QString, int> position_of_shape;  // shortened shape id -> item position
    QList<int> position_of_ticked;          // ticked entries in order -> item position or -1
    for (const QString& entry : object.get_tag(QStringLiteral("marks_array")).split(QLatin1String("<b6w>")))
    {
        if (entry.isEmpty())
            continue;
        const bw_tag_record target(entry);
        // An entry that is not ticked still takes up a position, with an empty item and an empty
        // name, but it is not counted among the ticked ones.
        if (target.get_tag_int(QStringLiteral("tg"), 2) != 2)
        {
            items.append(QStringLiteral("()"));
            names.append(QString());
            continue;
        }
        const QString sid = target.get_tag(QStringLiteral("sid"));
        int found = -1;
        for (int k = 0; k < screen.target_shapes.size() && found < 0; ++k)
        {
            if (screen.target_shapes.at(k).id == sid)
                found = k;
        }
        // A ticked entry whose shape is not on the screen gives no item, yet is recorded as -1 so
        // that later indexes stay right. Ticked A, unticked, ticked without shape, ticked B give A
        // item 0 and B item 2, and position_of_ticked is 0, -1, 2.
        if (found < 0)
        {
            position_of_ticked.append(-1);
            continue;
        }
        const target_shape& shape = screen.target_shapes.at(found);
        items.append(QLatin1Char('(') + build_text::mark_text(target.get_tag(QStringLiteral("mk"))) + QLatin1Char(',') +
                     shape.left + QLatin1Char(',') + shape.top + QLatin1Char(',') + shape.width + QLatin1Char(',') +
                     shape.height + QLatin1Char(')'));
        names.append(build_text::html_text(shape.name));
        position_of_ticked.append(items.size() - 1);
        const QString short_sid = build_text::shortened_id(sid);
        // When two entries name the same shape, the first one keeps the position.
        if (!position_of_shape.contains(short_sid))
            position_of_shape.insert(short_sid, items.size() - 1);
    }

    // The best answer names its target by shape id, or in older content by
    // its index among the ticked targets.
    int correct = -1;
    for (const QString& selection : qAsConst(screen.published_selections))
    {
        const QStringList parts = selection.split(QLatin1Char(':'));
        if (parts.size() < 2 || parts.at(0) != id)
            continue;
        const QString& value = parts.at(1);
        bool ok = false;
        const int k = value.toInt(&ok, 10);
        // A shape id is tried before an index, so an id made only of digits is not misread. A
        // value that fits neither leaves correct at -1.
        if (position_of_shape.contains(value))
            correct = position_of_shape.value(value);
        else if (ok && k >= 0 && k < position_of_ticked.size())
            correct = position_of_ticked.at(k);
        // Only the first selection stored for this item counts.
        break;
    }

    // Taken before the appends below, so it is this item's own index in the lists.
    const int index = screen.element_types.size();
    screen.object_names.append(id);
    screen.element_types.append(QStringLiteral("g_element_type.drag"));
    screen.element_ids.append(QLatin1Char('\'') + id + QLatin1Char('\''));
    screen.user_answers.append(QStringLiteral("-1"));
    screen.initial_values.append(QStringLiteral("-1"));
    screen.correct_answers.append(QString::number(correct));
    // Left, top and the mark for an item that was not dropped come first, so target k stands at
    // index k + 3. The bwdragdefault prefix is removed again when build_control_pages writes the
    // marks array.
    QStringList marks = {QStringLiteral("bwdragdefault") + QString::number(left), QString::number(top),
                         build_text::mark_text(object.get_tag(QStringLiteral("mark_if_not_selected")))};
    marks += items;
    screen.element_marks.append(QLatin1Char('[') + marks.join(QLatin1Char(',')) + QLatin1Char(']'));

    // Empty names are joined as well, so the names stay in step with the items.
    const QString joined = names.join(QLatin1String("bwmu4chice"));
    results_line(screen, QStringLiteral("drag"), index, id,
                 build_text::html_text(paragraph_lines(object.get_tag(QStringLiteral("bwml")))), &joined);
    marks_display(screen, id, int(left), int(top), int(width), int(height), id);
}
