#pragma once

#include <QSpinBox>
#include <QString>

// A spin box of whole numbers that refuses a decimal point or comma. The
// toolkit's spin box reads a comma as a thousands separator and drops it, so
// "1,5" typed into a field of whole minutes became 15. Here such a key is
// refused with the refusal text and the digits typed after it are not taken
// (1,5 stays 1); a pasted text holding one is not taken.
class bw_spin_box : public QSpinBox
{
    Q_OBJECT

public:
    explicit bw_spin_box(QWidget* parent = nullptr);

    void set_refusal_text(const QString& text);

    QValidator::State validate(QString& input, int& position) const override;

signals:
    // A decimal separator typed, with the message shown for it.
    void typed_number_refused(QString message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool is_separator(const QChar& c) const;

    QString refusal;
    bool in_fraction = false;
};
