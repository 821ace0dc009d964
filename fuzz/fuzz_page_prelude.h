#pragma once

// What the fuzz targets of the editor's pages share: the one application, the
// input cut into a mode byte and parts, a fixture's tables of records, and
// pushed (type, change) pairs and replies fed to a page.
//
// Parts alternate a type index byte (into the target's types) and the text;
// an odd part count leaves the lists unequal.

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>

class QApplication;
class bw_table;

// The application every page needs, made on the first call; `name` must outlive it.
QApplication& fuzz_application(char* name);

// Called once for each fixture: drops its page when the replay ends, before
// static destruction takes what a page's picture thread still uses.
void fuzz_page_at_end(void (*drop)());

// Has the pages dropped, and their picture threads ended, as the program
// exits under the fuzzing library's own main, which ends by exit(): before
// the statics made until now go. Called again as more are made.
void fuzz_page_end_at_exit();

// A tag of the installed application specification.
QString fuzz_installed_tag(const QString& key);

// A mode byte, then parts separated by NUL bytes; false (nothing read) for an empty input.
struct fuzz_page_input
{
    uint8_t mode = 0;
    QList<QByteArray> parts;

    bool read(const uint8_t* data, size_t size);
};

// What a target's page fixture holds besides its page: its tables, each in a
// folder of its own that starts empty, and the count of runs.
struct fuzz_page_fixture
{
    QTemporaryDir folder;
    int runs = 0;

    bw_table* table(std::unique_ptr<bw_table>& t, const QString& name, const QStringList& records);
};

// The target's fixture, made once and set up afresh every 200 runs, and the
// input read; null for an empty input.
template <typename fixture_type>
fixture_type* fuzz_page_run(char* name, const uint8_t* data, size_t size, fuzz_page_input& input)
{
    fuzz_application(name);
    static fixture_type fixture;
    static const bool dropped_at_end = (fuzz_page_at_end([] { fixture.page.reset(); }), true);
    static_cast<void>(dropped_at_end);
    if (!fixture.page || ++fixture.runs % 200 == 0)
    {
        fixture.set_up();
        fuzz_page_end_at_exit();
    }
    // Most statics are made in the first runs, some by a page's picture
    // thread: the pages are dropped before those go too.
    else if ((fixture.runs & (fixture.runs - 1)) == 0)
        fuzz_page_end_at_exit();
    return input.read(data, size) ? &fixture : nullptr;
}

// The type a type part names: its first byte picks one of the types.
QString fuzz_pushed_type(const QByteArray& part, const char* const* types, int type_count);

// The parts as update_data takes them.
void fuzz_split_pushed_changes(const QList<QByteArray>& parts, const char* const* types, int type_count,
                               QStringList& type_list, QStringList& data_list);

// The target's reply types go to data_available_slot at once, the others to
// update_data together, with the filling flag set as asked; it must come back
// as it was.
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
            type_list.append(fuzz_pushed_type(parts.at(i), types, type_count));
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
