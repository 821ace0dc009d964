// Draws the help contents' item icon, so the installed help carries no
// picture taken from elsewhere. Usage: bw_help_icon OUTPUT.png
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: bw_help_icon OUTPUT.png\n");
        return 2;
    }
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // A page with a folded corner and three lines of text.
        QPainterPath page;
        page.moveTo(2.5, 0.5);
        page.lineTo(10.5, 0.5);
        page.lineTo(13.5, 3.5);
        page.lineTo(13.5, 15.5);
        page.lineTo(2.5, 15.5);
        page.closeSubpath();
        painter.setPen(QColor(0x44, 0x5f, 0x8a));
        painter.setBrush(QColor(0xf4, 0xf7, 0xfc));
        painter.drawPath(page);
        painter.drawLine(QPointF(10.5, 0.5), QPointF(10.5, 3.5));
        painter.drawLine(QPointF(10.5, 3.5), QPointF(13.5, 3.5));
        painter.setPen(QColor(0x7a, 0x93, 0xb8));
        for (int y = 6; y <= 12; y += 3)
            painter.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
    }
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
