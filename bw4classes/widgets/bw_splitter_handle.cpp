/*
 * Paints a splitter's handle either as a coloured title bar or as a plain grip between two lines.
 * The setters store the text, the colour and the title flag and ask for a repaint; paintEvent
 * reads them and measures the font at the first title it paints. That height goes into
 * title_height, which sizeHint adds to the base size, so the bar gets its full room after that
 * first paint.
 */
#include "bw_splitter_handle.h"

#include <QLinearGradient>
#include <QPainter>

bw_splitter_handle::bw_splitter_handle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
}

void bw_splitter_handle::set_text_and_colour(QString text, QString hex)
{
    title = text;
    show_title = true;
    colour = QColor("#" + hex);
    update();
}

void bw_splitter_handle::set_text(QString text)
{
    // Leaves show_title and colour alone, so a handle that shows its grip goes on doing so.
    title = text;
    update();
}

QSize bw_splitter_handle::sizeHint() const
{
    QSize hint = QSplitterHandle::sizeHint();
    if (orientation() == Qt::Vertical)
        hint.setHeight(hint.height() + title_height);
    else
        hint.setWidth(hint.width() + title_height);
    return hint;
}

void bw_splitter_handle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // In a vertical splitter the handle is a horizontal bar.
    const bool bar = orientation() == Qt::Vertical;

    if (show_title)
    {
        // A titled handle between side-by-side widgets is left unpainted.
        if (!bar)
            return;
        QFont font = painter.font();
        font.setWeight(75);
        painter.setFont(font);
        // The measured height plus 6 cannot be 3 again, so later titles keep this height. Text 16
        // high gives a bar of 22 with its baseline at 19.
        if (title_height == 3)
        {
            const QRect bounds = painter.boundingRect(QRect(0, 20, 500, 100), Qt::TextSingleLine, title);
            title_height = bounds.height() + 6;
            setMinimumSize(10, title_height);
        }
        QLinearGradient gradient(0, 0, w, 0);
        gradient.setColorAt(0, colour);
        gradient.setColorAt(1, QColor(255, 255, 255));
        painter.fillRect(QRect(QPoint(0, 1), QPoint(w - 1, h - 4)), gradient);
        painter.setPen(QColor(55, 55, 55));
        painter.drawText(QPoint(4, title_height - 3), title);
        return;
    }

    if (bar)
    {
        painter.setPen(QColor(145, 145, 145));
        painter.drawLine(0, 0, w, 0);
        painter.setPen(QColor(142, 142, 142));
        painter.drawLine(0, h - 1, w, h - 1);
        QLinearGradient gradient(0, 0, 0, h - title_height);
        gradient.setColorAt(0, QColor(252, 252, 252));
        gradient.setColorAt(1, QColor(223, 223, 223));
        // While title_height is 3 and h is 8, this fills rows 1 to 6, between the lines at 0 and
        // 7.
        painter.fillRect(QRect(QPoint(0, 1), QPoint(w - 1, h - title_height + 1)), gradient);
    }
    else
    {
        painter.setPen(QColor(145, 145, 145));
        painter.drawLine(0, 0, 0, h);
        painter.setPen(QColor(142, 142, 142));
        painter.drawLine(w - 1, 0, w - 1, h);
        QLinearGradient gradient(0, 0, w - title_height, 0);
        gradient.setColorAt(0, QColor(252, 252, 252));
        gradient.setColorAt(1, QColor(223, 223, 223));
        painter.fillRect(QRect(QPoint(0, 1), QPoint(w - 1, h - title_height + 1)), gradient);
    }
}
