// Screen selection of a preview run: shown-first and shown-last screens kept,
// forced and general picks from category pools, shuffle or numeric order.
#include "bw_exam_calc.h"

#include <algorithm>

namespace
{
// Removes the screen from the uncategorised pool as well as from each category, repeated entries
// included, so a screen listed in several places can be picked only once.
void remove_everywhere(QList<selection_pool>& pools, const QString& screen)
{
    for (selection_pool& pool : pools)
        pool.screens.removeAll(screen);
}

// Tells the general picks to stop early when fewer screens exist than were asked for.
bool all_used_up(const QList<selection_pool>& pools)
{
    return std::all_of(pools.cbegin(), pools.cend(), [](const selection_pool& pool) { return pool.screens.isEmpty(); });
}

// The number a screen entry names, for ordering; entries that name none sort
// after all numbers.
bool screen_number(const QString& entry, qint64& number)
{
    bool ok = false;
    number = entry.toLongLong(&ok, 10);
    return ok;
}
}

// Needs a pool with at least one screen, which both callers check first. A forced pick always
// yields an index inside the pool. A general pick may instead return -1 with in_range false, and
// that value must not be used as an index.
int bw_exam_calc::pick_position(const selection_pool& pool, bool forced, const preview_run_record& run, bool& in_range)
{
    in_range = true;
    const int n = pool.screens.size();
    // One screen needs no random draw, and leaving here also keeps the divisor n - 1 further down
    // from being zero.
    if (n == 1)
        return 0;
    const int position = random_position(n);
    if (position >= 0 && position < n)
        return position;

    // Only the log keeps the old scaling's denominator.
    const QString denominator = QString::number(static_cast<double>(32767 / (n - 1)), 'g', 6);
    if (forced)
    {
        log(QStringLiteral("Screen force allocation selected a screen outside the range of available screens: ") +
                pool.screens.join(QLatin1Char(' ')) + QStringLiteral(" Position: ") + QString::number(position) +
                QStringLiteral(" Random: ") + QString::number(position) + QStringLiteral(" Demoniator: ") +
                denominator + QStringLiteral(". Problem corrected."),
            false);
        // A forced pick has to deliver a screen, so the position is moved to the nearer end: with
        // n = 4, a position of -2 becomes 0 and 6 becomes 3.
        return position < 0 ? 0 : n - 1;
    }
    QString name = run.content_record.get_tag(QStringLiteral("name"));
    if (name.isEmpty())
        name = run.version_record.get_tag(QStringLiteral("name"));
    QString version = run.content_record.get_tag(QStringLiteral("current_version"));
    if (version.isEmpty())
        version = run.version_record.get_tag(QStringLiteral("current_version"));
    log(QStringLiteral("Screen force allocation selected a screen outside the range of available screens in selecting "
                       "rest. Position: ") +
            QString::number(position) + QStringLiteral(", Demoninator: ") + denominator +
            QStringLiteral(", Random: ") + QString::number(position) + QStringLiteral(", All categories size: ") +
            QString::number(n) + QStringLiteral(", Content: ") + name + QStringLiteral(", Version: ") + version,
        false);
    in_range = false;
    return -1;
}

// Builds the final list in four steps: pick the normal screens (selection type 1) or keep them as
// listed, order them, strip padding zeros, then join them between the first and last screens. The
// first and last lists take no part in picking, ordering or stripping.
void bw_exam_calc::select_screens(preview_run_record& run)
{
    const bw_tag_record& info = run.screens_info;
    const QString comma = QStringLiteral(",");
    const QStringList first = info.get_tag_list(QStringLiteral("display_first_screens"), comma);
    const QStringList last = info.get_tag_list(QStringLiteral("display_last_screens"), comma);
    QStringList normal = info.get_tag_list(QStringLiteral("normal_screens"), comma);

    if (info.get_tag_int(QStringLiteral("screen_selection_type")) == 1)
    {
        // A count of zero or less selects nothing, not even forced screens, because reached() then
        // holds before the first pick.
        const qint64 count = info.get_tag_int(QStringLiteral("random_select_number"));
        normal.clear();
        QList<selection_pool> pools;
        selection_pool uncategorised;
        uncategorised.screens = info.get_tag_list_skip_empty(QStringLiteral("non_category_screens"), comma);
        // The uncategorised pool must stay at index 0: the forced loop starts at 1 to pass it by,
        // while the general loop starts at 0 to include it.
        pools.append(uncategorised);

        const bw_tag_record cats(info.get_tag(QStringLiteral("screen_cats")));
        int position = 0;
        // Reading ends at the first empty category or after 100 reads. Categories skipped below
        // still use up one of those reads.
        for (int read = 0; read < 100; ++read)
        {
            const QString text = cats.read_tag_at(QStringLiteral("cat"), position);
            if (text.isEmpty())
                break;
            const bw_tag_record cat(text);
            if (cat.get_tag_int(QStringLiteral("cat_type")) == 1)
                continue;
            selection_pool pool;
            pool.cat_name = cat.get_tag(QStringLiteral("cat_name"));
            // Bounded before the cast, so a huge number cannot wrap when narrowed to int. A
            // negative number becomes 0, meaning no forced picks.
            pool.force = static_cast<int>(qBound<qint64>(0, cat.get_tag_int(QStringLiteral("cat_force")), 1 << 30));
            pool.screens = cat.get_tag_list_skip_empty(QStringLiteral("s_list"), comma);
            pools.append(pool);
        }

        auto reached = [&normal, count]() { return normal.size() >= count; };
        auto take = [&normal, &pools](int pool, int at) {
            // Must be a copy: removing the screen from the pools would destroy the very list entry
            // that a reference pointed to.
            const QString screen = pools.at(pool).screens.at(at);
            normal.append(screen);
            remove_everywhere(pools, screen);
        };

        bool done = false;
        // Forced picks come first and in category order, so earlier categories win when the count
        // is too small. With a count of 3 and two categories forcing 2 each, the first gives two
        // screens, the second gives one, and done then ends both loops.
        for (int k = 1; k < pools.size() && !done; ++k)
        {
            for (int f = 0; f < pools.at(k).force; ++f)
            {
                if (reached())
                {
                    done = true;
                    break;
                }
                // A category that runs dry ends only its own forced picks; the next category still
                // gets its turn.
                if (pools.at(k).screens.isEmpty())
                    break;
                bool in_range = true;
                take(k, pick_position(pools.at(k), true, run, in_range));
            }
        }

        if (count > 0)
        {
            // Each pass takes at most one screen from each pool, which spreads the picks evenly.
            // With a count of 5 and unshared pools of 3, 1 and 2 screens, the first pass takes
            // three and the second takes one each from the first and third pools. The pass limit
            // also ends the loop if picks keep falling out of range.
            for (qint64 pass = 0; pass < count && !reached() && !all_used_up(pools); ++pass)
            {
                for (int k = 0; k < pools.size() && !reached(); ++k)
                {
                    if (pools.at(k).screens.isEmpty())
                        continue;
                    bool in_range = true;
                    const int at = pick_position(pools.at(k), false, run, in_range);
                    // Gives up the rest of this pass only; the next pass starts again at the
                    // uncategorised pool.
                    if (!in_range)
                        break;
                    take(k, at);
                }
            }
        }
    }

    // An empty entry would become a screen "0" or a bare shuffle key.
    normal.removeAll(QString());
    if (info.get_tag_int(QStringLiteral("random_order")) != 0)
    {
        // Shuffles by sorting on a random prefix: "12" may become "407_12", and after sorting the
        // part behind the last underscore is kept. The keys compare as text, which is no less
        // random.
        for (QString& entry : normal)
            entry = QString::number(random_value()) + QLatin1Char('_') + entry;
        std::sort(normal.begin(), normal.end());
        for (QString& entry : normal)
        {
            const QStringList parts = entry.split(QLatin1Char('_'), Qt::SkipEmptyParts);
            entry = parts.isEmpty() ? QString() : parts.last();
        }
    }
    else
    {
        for (QString& entry : normal)
        {
            // Padding changes nothing for numbers, which compare by value below. It only affects
            // how short entries that are not numbers compare as text.
            while (entry.size() < 3)
                entry.prepend(QLatin1Char('0'));
        }
        // The mixed case is decided before either value is compared, which keeps the ordering
        // consistent, as the sort requires. Equal numbers such as "007" and "7" keep their listed
        // order.
        std::stable_sort(normal.begin(), normal.end(), [](const QString& a, const QString& b) {
            qint64 x = 0;
            qint64 y = 0;
            const bool a_number = screen_number(a, x);
            const bool b_number = screen_number(b, y);
            if (a_number != b_number)
                return a_number;
            if (a_number)
                return x < y;
            return a < b;
        });
    }
    for (QString& entry : normal)
    {
        // Undoes the padding, at most two zeros, and never empties an entry: "7" went to "007" and
        // returns to "7", while "000" ends as "0". Shuffled entries were not padded but lose
        // leading zeros here too.
        for (int zeros = 0; zeros < 2 && entry.size() > 1 && entry.startsWith(QLatin1Char('0')); ++zeros)
            entry.remove(0, 1);
    }

    QStringList list = first + normal + last;
    list.removeAll(QString());
    run.screen_number_list = list.join(QLatin1Char(','));
}
