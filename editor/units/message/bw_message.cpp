/*
 * Shows a non-blocking notice made of two parts: held lines that persist across calls and a
 * current message that each show_text replaces. Both setters store their part and leave the
 * display to show_all, which joins them on one label or hides the box when both are empty.
 */
#include "bw_message.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

bw_message::bw_message(QWidget* parent, QString title, QString button_text)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint)
{
    resize(400, 150);
    setWindowTitle(title);
    setModal(false);

    label = new QLabel(this);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 2);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setWordWrap(true);

    auto* button = new QPushButton(button_text, this);
    connect(button, &QPushButton::clicked, this, &bw_message::closed);
    // Escape dismisses the notice as the button does.
    connect(this, &QDialog::rejected, this, [this] {
        held.clear();
        message.clear();
    });

    auto* button_row = new QHBoxLayout;
    button_row->addStretch();
    button_row->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(label);
    layout->addStretch();
    layout->addLayout(button_row);
}

void bw_message::show_text(QString text, bw_shown_text::e_origin origin)
{
    message = text;
    message_origin = origin;
    show_all();
}

void bw_message::hold_text(QString text)
{
    if (text.isEmpty())
        held.clear();
    // Compared line by line: with A and B held, a text of B and C adds only C. An empty text has
    // no lines, so it just clears the notice and redraws.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    {
        if (!held.split(QLatin1Char('\n')).contains(line))
            held += (held.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    }
    show_all();
}

void bw_message::closed()
{
    // Both parts are dropped, or the next show_text would bring the dismissed notice back.
    held.clear();
    message.clear();
    close();
}

void bw_message::show_all()
{
    // The held notice comes from a server too: it is shown as outside text.
    QString text = held;
    if (!message.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + message;
    // The label has one format for the whole text, so a held notice makes an own message beneath
    // it plain text too.
    bw_shown_text::set_label(label, text, held.isEmpty() ? message_origin : bw_shown_text::outside_text);
    if (text.isEmpty())
    {
        hide();
        return;
    }
    // Never larger than the screen, however many lines the text holds.
    const QSize hint = label->sizeHint();
    const QRect area = screen()->availableGeometry();
    setMinimumWidth(qMin(hint.width(), area.width()));
    setMinimumHeight(qMin(hint.height() + 80, area.height()));
    show();
    activateWindow();
    // Some window managers raise a new window only once it is mapped.
    QTimer::singleShot(500, this, &bw_message::make_active);
}

void bw_message::make_active()
{
    activateWindow();
}
