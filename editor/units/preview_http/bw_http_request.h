#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One whole HTTP request as framing delivers it: nothing decoded, nothing
// judged beyond the framing itself.
struct bw_http_request
{
    QByteArray method;
    // The request target exactly as sent.
    QByteArray target;
    int http_major = 1;
    int http_minor = 1;
    // In the order sent; a field split across reads arrives joined.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // False for HTTP/1.0 and for a client's "Connection: close".
    bool keep_alive = true;

    // The first header of that name (case-insensitive), and whether there is one.
    QByteArray header(const QByteArray& name, bool* present = nullptr) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            {
                if (present)
                    *present = true;
                return h.second;
            }
        if (present)
            *present = false;
        return QByteArray();
    }
};
