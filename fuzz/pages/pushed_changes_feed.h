#pragma once

// What the fuzz targets of the administration pages share: the parts of an
// input fed as pushed (type, change) pairs and replies, and the checks that
// follow.
//
// Parts alternate a type index byte (into the target's types) and the text;
// an odd part count leaves the lists unequal. The target's reply types go to
// data_available_slot at once, the others to update_data together, with the
// filling flag set as asked; it must come back as it was.

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

template <typename page_type>
void feed_pushed_changes(page_type& page, const QList<QByteArray>& parts, const char* const* types, int type_count,
                         std::initializer_list<const char*> reply_types, bool filling)
{
    QStringList type_list;
    QStringList data_list;
    for (int i = 0; i < parts.size(); ++i)
    {
        if (i % 2 == 0)
        {
            const int index = parts.at(i).isEmpty() ? 0 : uint8_t(parts.at(i).at(0)) % type_count;
            type_list.append(QLatin1String(types[index]));
            continue;
        }
        const QString text = QString::fromUtf8(parts.at(i));
        const QString type = type_list.last();
        bool reply = false;
        for (const char* reply_type : reply_types)
            reply = reply || type == QLatin1String(reply_type);
        if (reply)
        {
            type_list.removeLast();
            page.data_available_slot(type, text);
        }
        else
            data_list.append(text);
    }
    page.filling = filling;
    page.update_data(type_list, data_list);
    if (page.filling != filling)
        std::abort();
    page.filling = false;
}

// Every listed bwid finds its own entry.
template <typename list_type, typename index_function>
void check_bwid_index(const list_type& list, index_function index_of)
{
    for (int i = 0; i < list.size(); ++i)
    {
        const QString& bwid = list.at(i).bwid;
        if (bwid.isEmpty())
            continue;
        const int index = index_of(bwid);
        if (index < 0 || list.at(index).bwid != bwid)
            std::abort();
    }
}
