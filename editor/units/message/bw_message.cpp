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
    connect(button, &QPushButton::clicked, this, &QDialog::close);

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
    bw_shown_text::set_label(label, text, origin);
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
