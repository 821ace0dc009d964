/*
 * Has QSplitter build a bw_splitter_handle for each handle it needs.
 */
#include "bw_splitter.h"

#include "bw_splitter_handle.h"

bw_splitter::bw_splitter(QWidget* parent) : QSplitter(parent)
{
}

QSplitterHandle* bw_splitter::createHandle()
{
    return new bw_splitter_handle(orientation(), this);
}
