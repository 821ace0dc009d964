#pragma once

#include <QColor>
#include <QSplitterHandle>
#include <QString>

// A splitter handle that can carry a title bar (in a vertical splitter) and
// otherwise paints a bevelled grip.
class bw_splitter_handle : public QSplitterHandle
{
    Q_OBJECT

public:
    bool show_title = false;
    QString title;
    QColor colour{"#e8e8e8"};
    // Measured once, on the first paint of a title; 3 until then.
    int title_height = 3;

    bw_splitter_handle(Qt::Orientation orientation, QSplitter* parent);

    // hex: six hex digits without "#".
    void set_text_and_colour(QString text, QString hex);
    void set_text(QString text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
