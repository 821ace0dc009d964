#pragma once

#include <QString>
#include <QStringList>

// Stand-ins for values while the control pages are rewritten: each value
// goes into the page as a marker of private-use characters, which no
// replacement, removal, renaming or line clean-up can match, and comes back
// whole when the markers are swapped.
class value_markers
{
public:
    // The marker of this value.
    QString mark(const QString& value);
    // The text with every known marker replaced by its value, in one pass,
    // so a value is never read again.
    QString swap(const QString& text) const;
    int size() const { return m_values.size(); }

private:
    QStringList m_values;
};
