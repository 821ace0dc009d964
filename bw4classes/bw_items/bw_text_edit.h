#pragma once

#include <QTextEdit>

class QKeyEvent;

// The in-place rich-text editor: Tab ends editing instead of inserting a tab.
class bw_text_edit : public QTextEdit
{
    Q_OBJECT

public:
    explicit bw_text_edit(QWidget* parent = nullptr);

signals:
    void tab_pressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
