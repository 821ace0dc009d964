#include "bw_test_request.h"

#include "bw_tag_record.h"

QByteArray bw_test_request::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

bool bw_test_request::has_header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString bw_test_request::get(const QString& key) const
{
    return bw_tag_record(message).get_tag(key);
}
