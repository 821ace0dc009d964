#pragma once

#include <QString>
#include <QStringList>

// Text an author types is stored inside tagged text, which has no escaping: a
// typed "</name>" or "<b6w>" would cut the record the server and the build
// read. clean() removes, before storing, every tag-shaped sequence ("<", an
// optional "/", a name, ">") whose name
//   - is a key of an object or screen record (record_keys(), plus extra_keys),
//   - is a list separator of object data ("b6w", "q3m", "bwb", "bws", "sid", "mk", "tg"),
//   - or begins with "bw";
// and logs that something was removed. Ordinary HTML such as "<b>" or an
// embedding's "<iframe>" passes. The caller stores and shows the result.
//
//   data.set_tag("name", bw_author_text::clean(typed.trimmed()));
class bw_author_text
{
public:
    static QString clean(QString text, QStringList extra_keys = {});
    // The keys of object and screen records that typed text may never hold as tags.
    static const QStringList& record_keys();
};
