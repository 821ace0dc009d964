// The screen properties panel under the screen in the edit scene: building,
// filling from a screen, enabling, and the change records of its controls.
#include "bw_edit.h"
#include "bw_window_work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>

#include "bw_button_holder.h"
#include "bw_screen.h"

namespace
{

// Fills the box from the opt tags of a definition. position is handed to each read so that the
// search can go on behind the last option; the first empty one ends it, and 50 is the most that
// are taken. The name is shown and the value becomes the item data, which select_by_value and
// item_number read.
void fill_options(QComboBox* box, const bw_tag_record& definition)
{
    int position = 0;
    for (int n = 0; n < 50; ++n)
    {
        const QString option = definition.read_tag_at(QStringLiteral("opt"), position);
        if (option.isEmpty())
            break;
        const bw_tag_record entry(option);
        box->addItem(entry.get_tag(QStringLiteral("name")), entry.get_tag(QStringLiteral("value")));
    }
}

// A score field with two decimals; a stored 2.456 is shown as 2.46. The lower bound must not rise
// above -9999, the value display_screen_properties sets for a screen without a minimum.
QDoubleSpinBox* score_box(QWidget* parent, const QString& tooltip)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(-9999, 9999);
    box->setDecimals(2);
    box->setToolTip(tooltip);
    return box;
}

// Chooses the first entry whose data equals the value as text, so 01 does not match 1. Without a
// match the index is -1 and the box shows no choice, rather than keeping that of the screen
// before.
void select_by_value(QComboBox* box, const QString& value)
{
    int index = -1;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString() == value)
        {
            index = i;
            break;
        }
    box->setCurrentIndex(index);
}

// The item data of a combo entry as a whole number that fits 16 bits.
bool item_number(QComboBox* box, int index, int& number)
{
    // The index is -1 when the box has no choice.
    if (!box || index < 0)
        return false;
    bool ok = false;
    // toShort fails on text that is no number and on one outside 16 bits, such as 40000. number is
    // then 0, so callers must go by the result.
    number = box->itemData(index).toString().toShort(&ok, 10);
    return ok;
}

} // namespace

// Builds the properties row in the edit scene. arrange_layout_tab calls it once, after setting the
// screen size, and afterwards only resizes and moves the row. The values come later, from
// display_screen_properties.
void bw_edit::build_properties_panel()
{
    properties_frame = new QFrame;
    properties_frame->setAttribute(Qt::WA_TranslucentBackground);
    properties_holder = new bw_button_holder(nullptr, properties_frame, edit_scene, 0, screen_height + 7, 0.5, 200);
    properties_holder->resize(screen_width, 30);

    auto* grid = new QGridLayout(properties_frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // These texts are tagged records themselves: each holds a label and a tooltip, and those of
    // the two combo boxes hold the options too.
    const bw_tag_record flagged_text(text(QStringLiteral("ob_flagged")));
    const bw_tag_record type_text(text(QStringLiteral("ob_screen_type")));
    const bw_tag_record max_type_text(text(QStringLiteral("ob_score_max_type")));

    flagged_box = new QCheckBox(flagged_text.get_tag(QStringLiteral("label")), properties_frame);
    flagged_box->setToolTip(flagged_text.get_tag(QStringLiteral("tooltip")));
    grid->addWidget(flagged_box, 0, 0);
    grid->addWidget(new QLabel(type_text.get_tag(QStringLiteral("label")), properties_frame), 0, 2, Qt::AlignRight);
    screen_type_box = new QComboBox(properties_frame);
    fill_options(screen_type_box, type_text);
    screen_type_box->setToolTip(type_text.get_tag(QStringLiteral("tooltip")));
    grid->addWidget(screen_type_box, 0, 3);
    grid->addWidget(new QLabel(text(QStringLiteral("ob_max_selections.label")), properties_frame), 0, 4,
                    Qt::AlignRight);
    max_selections_box = new QSpinBox(properties_frame);
    // A stored number above 50 is shown as 50, since the box keeps values within its range.
    max_selections_box->setRange(0, 50);
    max_selections_box->setToolTip(text(QStringLiteral("ob_max_selections.tooltip")));
    grid->addWidget(max_selections_box, 0, 5);

    score_max_type_label = new QLabel(max_type_text.get_tag(QStringLiteral("label")), properties_frame);
    grid->addWidget(score_max_type_label, 1, 0, Qt::AlignRight);
    score_max_type_box = new QComboBox(properties_frame);
    fill_options(score_max_type_box, max_type_text);
    score_max_type_box->setToolTip(max_type_text.get_tag(QStringLiteral("tooltip")));
    grid->addWidget(score_max_type_box, 1, 1);
    max_score_label = new QLabel(text(QStringLiteral("ob_score_max.label")), properties_frame);
    grid->addWidget(max_score_label, 1, 2, Qt::AlignRight);
    max_score_box = score_box(properties_frame, text(QStringLiteral("ob_score_max.tooltip")));
    grid->addWidget(max_score_box, 1, 3);
    min_score_label = new QLabel(text(QStringLiteral("ob_score_min.label")), properties_frame);
    grid->addWidget(min_score_label, 1, 4, Qt::AlignRight);
    min_score_box = score_box(properties_frame, text(QStringLiteral("ob_score_min.tooltip")));
    grid->addWidget(min_score_box, 1, 5);

    // The score controls follow editable from the start, labels included. enable_screen_properties
    // later sets the boxes again but not the labels.
    for (QWidget* w : std::initializer_list<QWidget*>{score_max_type_label, score_max_type_box, max_score_label,
                                                      max_score_box, min_score_label, min_score_box})
        w->setEnabled(editable);
    explain_server_only_settings();

    // Connected last: the first entry added to an empty combo box becomes its current one and
    // sends currentIndexChanged, which would reach the change handlers while the panel is being
    // built.
    connect(flagged_box.data(), &QCheckBox::stateChanged, this, &bw_edit::flagged_changed);
    connect(screen_type_box.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &bw_edit::screen_type_change);
    connect(max_selections_box.data(), QOverload<int>::of(&QSpinBox::valueChanged), this,
            &bw_edit::max_selections_changed);
    connect(score_max_type_box.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &bw_edit::score_max_type_change);
    connect(max_score_box.data(), QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &bw_edit::max_score_changed);
    connect(min_score_box.data(), QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &bw_edit::min_score_changed);
}

// Shows a screen's stored properties in the panel. The record is taken by value, so cutting the
// object list out of it leaves the caller's copy whole. Each control is tested first, because a
// screen can be shown before the panel is built.
void bw_edit::display_screen_properties(bw_tag_record screen_data)
{
    const bw_window_work::path step("the screen properties");
    // The old state is restored at the end instead of false, so a caller that had set updating
    // itself, as display_versions_and_screens does, finds it still set.
    const bool was_updating = updating;
    updating = true;
    // The object list, most of a screen's text with its pictures, is left out
    // of the reads: a property the screen lacks is not looked for through
    // megabytes of images on the window's thread.
    const QString& whole = screen_data.data;
    const int list = static_cast<int>(whole.indexOf(QLatin1String("<object_list>")));
    // The list ends the screen's text: its end is sought from there, not
    // through every picture.
    const int list_end = list < 0 ? -1 : static_cast<int>(whole.lastIndexOf(QLatin1String("</object_list>")));
    // Holds only when both tags were found in order. Without a list both positions are -1, and
    // without its end tag list_end is -1; the text then stays whole.
    if (list_end > list)
    {
        // 14 is the length of the closing tag. The shortened text is built apart first, because
        // whole refers to the very string that is replaced next.
        const QString rest = whole.left(list) + whole.mid(list_end + 14);
        screen_data.data = rest;
    }
    // 1.
    if (min_score_box)
        min_score_box->setValue(screen_data.get_tag_double(QStringLiteral("min_score_limit"), -9999));
    // 2.
    if (max_score_box)
    {
        // A screen without a maximum shows 1.
        max_score_box->setValue(screen_data.get_tag_double(QStringLiteral("max_score_limit"), 1));
        // A first setting for type 0; enable_screen_properties decides at the end, with read_only
        // and editable taken into account.
        if (screen_data.get_tag_int(QStringLiteral("score_max_type"), 0) == 0)
            max_score_box->setEnabled(false);
    }
    // 3.
    if (score_max_type_box)
        select_by_value(score_max_type_box, screen_data.get_tag(QStringLiteral("score_max_type")));
    // 4.
    if (max_selections_box)
        max_selections_box->setValue(int(screen_data.get_tag_int(QStringLiteral("max_selections"), 0)));
    // 5.
    if (screen_type_box)
        select_by_value(screen_type_box, screen_data.get_tag(QStringLiteral("screen_type")));
    // 6.
    if (flagged_box)
    {
        // The number is the Qt check state: 0 unticked, 1 partly, 2 ticked. Others are brought to
        // the nearest end, so 5 becomes 2 and -1 becomes 0, before the cast to the enum.
        flagged_box->setCheckState(
            Qt::CheckState(qBound(0, int(screen_data.get_tag_int(QStringLiteral("flagged"), 0)), 2)));
        // The tooltip is built anew for each screen, so the name added for one screen does not
        // stay for the next.
        QString tip = text(QStringLiteral("ob_flagged.tooltip"));
        const QString by = screen_data.get_tag(QStringLiteral("flagged_by"));
        if (!by.isEmpty())
            tip += QStringLiteral("\n\n") + text(QStringLiteral("changed_by")) + QStringLiteral(" ") + by;
        flagged_box->setToolTip(tip);
    }
    // 7.
    if (tabs)
    {
        tabs->setTabEnabled(2, true);
        tabs->setTabEnabled(3, true);
    }
    // 8.
    set_undo_and_redo();
    // Restored once all values are set. Enabling and disabling the controls below sends no value
    // signals, so it needs no flag.
    updating = was_updating;
    enable_screen_properties();
}

void bw_edit::enable_screen_properties()
{
    // These three depend on read_only alone; the score controls below need editable as well.
    // Controls not built yet are null and skipped.
    for (QWidget* w : std::initializer_list<QWidget*>{flagged_box, screen_type_box, max_selections_box})
        if (w)
            w->setEnabled(!read_only);
    for (QWidget* w : std::initializer_list<QWidget*>{score_max_type_box, min_score_box})
        if (w)
            w->setEnabled(!read_only && editable);
    if (max_score_box)
        max_score_box->setEnabled(score_max_type_box && score_max_type_box->currentIndex() != 0 && !read_only
                                  && editable);
}

// Queues a change of the shown screen and then puts it into current_data. The queue gets value,
// current_data gets stored, which may be written differently. The old value comes from saved_data,
// so several edits in a row all name the saved value as the old one, not the edit before.
void bw_edit::queue_screen_property(const QString& key, const QString& value, const QString& stored)
{
    bw_screen* screen = shown_screen(version_shown);
    // Nothing is queued without a shown screen or while that screen is updating itself.
    if (!screen || screen->updating)
        return;
    add_change_to_queue(screen->screen_id, screen->label, key, value, key, screen->saved_data.get_tag(key));
    screen->current_data.set_tag(key, stored);
}

void bw_edit::flagged_changed(int value)
{
    if (updating)
        return;
    // The value is the check state, so ticking the box queues 2, not 1.
    queue_screen_property(QStringLiteral("flagged"), QString::number(value), QString::number(value));
}

void bw_edit::max_selections_changed(int value)
{
    if (updating)
        return;
    queue_screen_property(QStringLiteral("max_selections"), QString::number(value), QString::number(value));
}

void bw_edit::max_score_changed(double value)
{
    if (updating)
        return;
    // The queue gets two fixed decimals, current_data the shortest form: 2.5 is queued as 2.50 and
    // stored as 2.5.
    queue_screen_property(QStringLiteral("max_score_limit"), QString::number(value, 'f', 2),
                          QString::number(value, 'g', 10));
}

void bw_edit::min_score_changed(double value)
{
    if (updating)
        return;
    queue_screen_property(QStringLiteral("min_score_limit"), QString::number(value, 'f', 2),
                          QString::number(value, 'g', 10));
}

void bw_edit::screen_type_change(int index)
{
    if (updating)
        return;
    int number = 0;
    // An entry whose data is no 16-bit number, or a cleared choice, queues nothing.
    if (!item_number(screen_type_box, index, number))
        return;
    // The queue gets the entry's data as written, current_data the number read from it: data of 01
    // would be queued as 01 and stored as 1.
    queue_screen_property(QStringLiteral("screen_type"), screen_type_box->itemData(index).toString(),
                          QString::number(number));
}

void bw_edit::score_max_type_change(int index)
{
    if (updating)
        return;
    int number = 0;
    if (!item_number(score_max_type_box, index, number))
        return;
    // Both sides get the number read from the entry. The maximum score then follows at once: type
    // 0 disables its box and other types enable it.
    queue_screen_property(QStringLiteral("score_max_type"), QString::number(number), QString::number(number));
    if (max_score_box)
        max_score_box->setEnabled(number != 0);
}
