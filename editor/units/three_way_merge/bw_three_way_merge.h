#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Where two people's changes of one record's value meet: this person's unsent
// edit and a colleague's pushed value, both changed from the value this
// person started from. Values only in, values out; the administration pages
// keep the queue and the history, and hand in the list rules they set.
//
//   bool merged = false;
//   const QString both = bw_three_way_merge::merge_value(key, base, edited, pushed, merged, rules);
//   if (!merged) ... this person's edit stays and the colleague's value is told
//
// Values are of three shapes: a list, rows of one-letter elements
// ("<g>ug-1</g><g>ug-2</g>") or ids separated by commas under a key ending in
// "rule_list", "cat_list" or "s_list"; a block, elements each named once
// ("<mon>1</mon><tue>0</tue>"), merged element by element; anything else is
// one text, merged only where one side left it as it was. Line breaks are the
// layout of elements set into a block, never part of a value.
class bw_three_way_merge
{
public:
    // What a page lets one person store in a list: a merge never makes more.
    struct list_rules
    {
        // Rows that stand alone in their list ("any_account", every organization).
        QStringList lone_rows;
    };

    // A list value: `rows` gets its ids and `tag` the element name ("" for
    // commas). False for a value that is not a list (an empty element list
    // among them).
    static bool read_list(const QString& key, const QString& value, QStringList& rows, QString& tag);
    // True for a list value or an empty one.
    static bool is_list(const QString& key, const QString& value);
    // Three values of one list key read into rows; returns the rows' element
    // name, from whichever value has one ("" for a list of commas).
    static QString read_lists(const QString& key, const QString& base, const QString& edited, const QString& pushed,
                              QStringList& before, QStringList& mine, QStringList& theirs);
    // Rows written as a list value: elements of the tag, or commas.
    static QString list_text(const QString& tag, const QStringList& rows);
    // The elements of a block value in their order, each name once; false for
    // a value that is not wholly such elements (text, or rows of one name).
    static bool read_block(const QString& value, QStringList& names, QHash<QString, QString>& children);
    // Equal but for line breaks.
    static bool same_value(const QString& one, const QString& other);
    // A list value the page would let one person store.
    static bool list_allowed(const QString& key, const QString& value, const list_rules& rules);

    // The rows of an unsent list edit laid over a pushed list: the rows this
    // person added or removed since `base`, applied to `pushed`, each row once.
    // `conflict`, when given, is set when both people reordered the rows:
    // this person's order is kept.
    static QString merge_list(const QString& key, const QString& base, const QString& edited, const QString& pushed,
                              bool* conflict = nullptr);
    // One key's value as both people changed it from `base`: lists row by row,
    // blocks element by element; `merged` is false where their changes meet
    // in one part (or the result is a list the rules would not let one
    // person store), and `edited` is returned.
    static QString merge_value(const QString& key, const QString& base, const QString& edited, const QString& pushed,
                               bool& merged, const list_rules& rules);
    // The base of an edit after a merge with a pushed value.
    static QString base_after_merge(const QString& key, const QString& base, const QString& edited,
                                    const QString& pushed);
    // The base of a queued list after the person ticked or unticked rows of it
    // (from `before` to `after`), while the server holds `held`.
    static QString rebase_toggled_rows(const QString& key, const QString& base, const QString& before,
                                       const QString& after, const QString& held);
    // True when `other` does not carry the change from `base` to `changed`
    // (for a list: a row added or removed).
    static bool lacks_change(const QString& key, const QString& base, bool base_known, const QString& changed,
                             const QString& other);
};
