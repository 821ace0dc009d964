#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <initializer_list>

// Several elements of one tagged text read in a single pass, for records and
// replies read element by element by the thousand: each value is exactly what
// bw_tag_record::get_tag gives for its key (the first opening tag, then the
// first closing tag after it), a null text when it is missing. Keys are plain
// element names, without paths.
class bw_tag_fields
{
public:
    bw_tag_fields(const QString& text, std::initializer_list<QLatin1String> keys);

    // The value of the key at this place in the list given.
    QString value(int key) const;
    // That value as a number, read as bw_tag_record::get_tag_int reads it;
    // the default when it is missing or no number.
    qint64 number(int key, qint64 default_value) const;

private:
    struct span
    {
        QLatin1String key;
        int value_start = -1;
        int value_end = -1;
    };
    QString text;
    QVarLengthArray<span, 8> spans;
};
