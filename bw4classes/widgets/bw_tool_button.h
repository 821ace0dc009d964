#pragma once

#include <QString>
#include <QToolButton>

// An auto-raised tool button, optionally with an icon above its text, whose
// click names the button.
class bw_tool_button : public QToolButton
{
    Q_OBJECT

public:
    QString id;
    int value = 0;

    bw_tool_button(QString text, QWidget* parent, QString icon_file, int icon_width, int icon_height,
                   QString id, int value);

    // The style sheet selects by class name, which Q_OBJECT makes "bw_tool_button".
    void set_text_colour(QString colour);
    static void set_text_colour(QWidget* widget, QString colour);

signals:
    void click_signal(QString id, int value);

private slots:
    void bw_triggered();
};
