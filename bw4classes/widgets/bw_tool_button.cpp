/*
 * Turns a click into click_signal carrying the button's id and value, so one slot can serve many
 * buttons.
 */
#include "bw_tool_button.h"

#include <QIcon>

bw_tool_button::bw_tool_button(QString text, QWidget* parent, QString icon_file, int icon_width,
                               int icon_height, QString id_in, int value_in)
    : QToolButton(parent), id(id_in), value(value_in)
{
    setArrowType(Qt::NoArrow);
    setAutoRaise(true);
    if (!icon_file.isEmpty())
    {
        setIconSize(QSize(icon_width, icon_height));
        setIcon(QIcon(icon_file));
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    setText(text);
    connect(this, &QToolButton::clicked, this, &bw_tool_button::bw_triggered);
}

void bw_tool_button::set_text_colour(QString colour)
{
    set_text_colour(this, colour);
}

void bw_tool_button::set_text_colour(QWidget* widget, QString colour)
{
    if (widget == nullptr)
        return;
    // This replaces the widget's whole style sheet. Sheets reach child widgets too, so a parent
    // passed in colours the bw_tool_buttons inside it.
    widget->setStyleSheet("bw_tool_button { color: " + colour + ";}");
}

void bw_tool_button::bw_triggered()
{
    emit click_signal(id, value);
}
