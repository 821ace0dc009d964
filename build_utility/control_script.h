#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// The rewriting of the control pages' text before they are written: the
// replacement list, the removable variables, the renaming of the scramble
// list and the line clean-up, each list a template of the build.
class control_script
{
public:
    // The most names the renaming takes; the rest keep their names.
    static constexpr int max_scramble_names = 32767 - 500;

    // A list template's lines: split at "\n", empty lines dropped, untrimmed.
    static QStringList list_of(const QString& template_text);
    // "from:to" lines; a line with fewer than two non-empty parts is skipped.
    static void replace(QString& text, const QStringList& lines);
    // The first "var " + name through the first "}" after it, per name.
    static void remove_vars(QString& text, const QStringList& names);
    // Each name becomes "c" + a distinct number drawn from the generator, the
    // same in both texts. Returns how many names were left unrenamed.
    static int rename(QString& control, QString& preview, const QStringList& names, const std::function<int()>& draw);
    // Lines trimmed, cut before their first "//", empty lines dropped.
    static QString clean_lines(const QString& text);

    // Every step in order on both pages. Returns how many names were left unrenamed.
    static int process(QString& control, QString& preview, const QHash<QString, QString>& templates,
                       const std::function<int()>& draw);
};
