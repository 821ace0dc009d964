#pragma once

#include <QSplitter>

// A splitter whose handles are bw_splitter_handles.
class bw_splitter : public QSplitter
{
    Q_OBJECT

public:
    explicit bw_splitter(QWidget* parent);

protected:
    QSplitterHandle* createHandle() override;
};
