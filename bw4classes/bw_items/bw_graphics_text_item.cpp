// The text item: construction, its own panel, styles, background frame and rich text.
#include "bw_graphics_text_item.h"

#include "bw_bwml.h"
#include "bw_button_holder.h"
#include "bw_object.h"
#include "bw_option_cache.h"
#include "bw_tag_record.h"
#include "bw_text_edit.h"

#include <QBrush>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QPen>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>

bw_graphics_text_item::bw_graphics_text_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_text_item(owner, id, data, style, grid, screen_options, edit, fixed, bwob_text)
{
}

bw_graphics_text_item::bw_graphics_text_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind) : bw_item_events<QGraphicsTextItem>(), bw_item_common(this, kind)
{
    // These three are set before build_common, so the common steps already find the item's own
    // values.
    has_hide_box = kind == bwob_text ? 1 : 0;
    markup = bw_tag_record(data).get_tag("bwml");
    background_style = static_cast<int>(bw_tag_record(data).get_tag_int("background_style", 0));
    // The common steps take the style; it is applied once the panel exists.
    build_common(owner, id, data, style, grid, screen_options, edit, fixed);
    if (edit)
        build_text_panel();
    // Until this is set, use_style stores the style and returns. It is set in the preview too,
    // where there is no panel but the text still needs its style.
    panel_built = true;
    use_style(style);
}

bw_graphics_text_item::~bw_graphics_text_item() = default;

void bw_graphics_text_item::build_text_panel()
{
    const QString p = prefix();
    // The menu is as wide as the item but not narrower than 120, or 160 with the advanced
    // controls: an item 90 wide gets 120 or 160.
    const int w = show_advanced ? qMax(width, 160) : qMax(width, 120);

    auto* paragraph = new QComboBox;
    paragraph->setMaxVisibleItems(20);
    paragraph->setFixedWidth(160);
    paragraph_menu = paragraph;
    // This holder and the character one are not added to panel_holders, unlike the background menu
    // and the edit button, so code that goes through that list does not reach them.
    paragraph_holder = bw_button_holder::hidden_holder(this, paragraph, 0, 0, 1, 101);

    auto* character = new QComboBox;
    character->setMaxVisibleItems(20);
    character->setFixedWidth(160);
    character_menu = character;
    character_holder = bw_button_holder::hidden_holder(this, character, 0, 0, 1, 100);

    auto* background = new QComboBox;
    background->setMaxVisibleItems(10);
    background->setFixedWidth(w);
    background_style_menu = background;
    background_style_holder = bw_button_holder::hidden_holder(this, background, 0, 0, 1, 101);
    panel_holders.append(background_style_holder);

    auto* button = new QPushButton(option(p + ".edit"));
    edit_button = button;
    edit_button_holder = bw_button_holder::hidden_holder(this, button, 0, 0, 1, 100);
    panel_holders.append(edit_button_holder);

    // A fixed item shows its controls disabled and returns before they are connected to the owner.
    if (fixed)
    {
        for (QWidget* widget : {static_cast<QWidget*>(paragraph), static_cast<QWidget*>(character),
                                static_cast<QWidget*>(background), static_cast<QWidget*>(button)})
            widget->setEnabled(false);
        return;
    }
    if (owner)
    {
        owner->connect_text_style_menus(paragraph, character);
        owner->connect_background_style_menu(background);
        owner->connect_edit_button(button);
    }
}

int bw_graphics_text_item::get_width() const
{
    return width;
}

void bw_graphics_text_item::set_width(int w)
{
    // A new width wraps the text again and can change its height, so the frame is fitted
    // afterwards.
    set_width_property(w);
    follow_frame();
}

// Only the width is applied; the height follows from the text wrapped to it.
void bw_graphics_text_item::apply_size(int w, int h)
{
    Q_UNUSED(h);
    setTextWidth(w);
}

QRectF bw_graphics_text_item::content_rect() const
{
    return boundingRect();
}

void bw_graphics_text_item::follow_frame()
{
    // The frame stands 2 pixels out on each side, so text of 100 by 40 gets a frame of 104 by 44.
    // Child items do not count in boundingRect, so the frame cannot make itself grow.
    if (background_frame)
        background_frame->setRect(content_rect().adjusted(-2, -2, 2, 2));
}

// Rebuilds what depends on the style: style sheet, menus, text and background. The style is stored
// even when the early return skips the rest.
void bw_graphics_text_item::use_style(style_context the_style)
{
    style = the_style;
    if (!owner || !panel_built)
        return;
    // Must come before setHtml, because a document uses its default style sheet when HTML is set
    // and does not restyle text it already holds. The paragraph styles are needed first too, since
    // get_html reads them.
    document()->setDefaultStyleSheet(bw_option_cache::get_tag(style.style_settings, "editor_css"));
    paragraph_styles = bw_bwml::style_tables(style.style_settings);

    // While this is set, background_style_menu_changed ignores the refilling of the menus. It has
    // to be cleared before the direct call below, which would otherwise do nothing.
    filling = true;
    if (paragraph_menu && character_menu)
    {
        const QSignalBlocker block_paragraph(paragraph_menu);
        const QSignalBlocker block_character(character_menu);
        paragraph_menu->clear();
        for (const paragraph_style_entry& entry : paragraph_styles)
            paragraph_menu->addItem(entry.name);
        character_menu->clear();
        // Reads cs0 to cs49 and stops at the first empty record.
        for (int n = 0; n < 50; ++n)
        {
            const bw_tag_record record(bw_option_cache::get_tag(style.style_settings, "cs" + QString::number(n)));
            if (record.is_empty())
                break;
            character_menu->addItem(record.get_tag("name"));
        }
    }

    setHtml(get_html(markup));

    const QString heading = option(prefix() + ".background") + ": ";
    background_styles.clear();
    // An empty record at index 0 stands for no background, so ss0 is index 1 and a stored
    // background style of 3 means ss2. Menu and list must keep this same order.
    background_styles.append(bw_tag_record());
    QStringList names = {heading + option(prefix() + ".background_style_none")};
    for (int n = 0; n < 50; ++n)
    {
        const bw_tag_record record(bw_option_cache::get_tag(style.style_settings, "ss" + QString::number(n)));
        if (record.is_empty())
            break;
        background_styles.append(record);
        names.append(heading + record.get_tag("name"));
    }
    if (background_style_menu)
    {
        // A refill from code is not the author's choice: it reaches no slot.
        const QSignalBlocker block(background_style_menu);
        background_style_menu->clear();
        background_style_menu->addItems(names);
    }
    filling = false;

    // Applies the stored choice to the new list, so an existing frame takes the new style's
    // colours. An index beyond the new list leaves the frame as it was.
    background_style_menu_changed(background_style);
    // The new style can change the text's size, so controls and frame are placed again before the
    // owner is told to commit the size.
    reposition_controls();
    follow_frame();
    if (owner)
        owner->commit_size();
}

void bw_graphics_text_item::background_style_menu_changed(int index)
{
    // The item's copy of the data follows what the owner stores, shown or not.
    if (owner && !filling && index >= 0)
        item_data.set_tag_int("background_style", index);
    if (!owner || filling || index < 0 || index >= background_styles.size())
        return;
    filling = true;
    if (background_style >= 0 && background_style < background_styles.size())
    {
        background_style = index;
        const bw_tag_record& entry = background_styles[index];
        if (entry.is_empty())
        {
            // Deleting the child also takes it out of the scene. The pointer must be cleared,
            // because follow_frame and the next choice test it.
            delete background_frame;
            background_frame = nullptr;
        }
        else
        {
            QPen pen(QColor("#" + entry.get_tag("line_colour")));
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setWidthF(entry.get_tag_double("line_width", 1));
            // The frame is made at the first styled choice and then reused, with just its pen and
            // brush replaced.
            if (!background_frame)
            {
                background_frame = new QGraphicsRectItem(content_rect().adjusted(-2, -2, 2, 2), this);
                // A child is normally drawn over its parent, and the filled frame would cover the
                // text.
                background_frame->setFlag(QGraphicsItem::ItemStacksBehindParent);
            }
            background_frame->setPen(pen);
            background_frame->setBrush(QBrush(QColor("#" + entry.get_tag("fill_colour")), Qt::SolidPattern));
        }
        if (background_style_menu)
        {
            // Moving the menu to match the item must not send out another change.
            const QSignalBlocker block(background_style_menu);
            background_style_menu->setCurrentIndex(background_style);
        }
    }
    filling = false;
}

void bw_graphics_text_item::set_rich_text(QString new_markup)
{
    // The markup is kept beside the shown HTML because use_style converts it again whenever the
    // style changes.
    markup = new_markup;
    item_data.set_tag("bwml", markup);
    setHtml(get_html(markup));
    reposition_controls();
    follow_frame();
}

QString bw_graphics_text_item::get_html(QString text) const
{
    // The result depends on the paragraph styles use_style last loaded, so the same markup can
    // give different HTML after a style change.
    return bw_bwml::html(text, paragraph_styles);
}
