#pragma once

#include "bw_tag_record.h"

#include <QString>

// The items of a screen read the same few dozen keys of one large options
// text and of its style's settings, each read a search of the whole text.
// This keeps the values found in the few texts last asked about, so each key
// is searched once per text. Values are those get_tag gives; a text that
// changes starts afresh.
class bw_option_cache
{
public:
    static QString get_tag(const bw_tag_record& options, const QString& key);
    static double get_tag_double(const bw_tag_record& options, const QString& key, double default_value = 0);
};
