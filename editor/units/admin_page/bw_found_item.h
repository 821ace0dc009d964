#pragma once

#include <QString>
#include <QTableWidgetItem>

// A found-table cell that sorts as a plain cell does, by a locale-aware
// comparison of its shown text, but keeps that text at hand: a sort of
// thousands of rows otherwise copies each cell's value out of its role list
// at every one of its comparisons.
class bw_found_item : public QTableWidgetItem
{
public:
    static constexpr int item_type = QTableWidgetItem::UserType + 1;

    explicit bw_found_item(const QString& text = QString());
    bw_found_item(const QIcon& icon, const QString& text);

    void setData(int role, const QVariant& value) override;
    bool operator<(const QTableWidgetItem& other) const override;
    QTableWidgetItem* clone() const override;

private:
    void keep_text();

    QString shown;
    // False while the shown value is no text: such a cell sorts as a plain one.
    bool shown_is_text = true;
};
