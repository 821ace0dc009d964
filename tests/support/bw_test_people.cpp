/*
 * Computes made-up records from a running number by plain arithmetic over fixed tables, with no
 * random source and no stored state, so a number gives the same text on every run. user() joins
 * the single-field methods into one record, and fill() writes users, accounts, groups and content
 * into a test database. The account, group and content ids in a user record are built from its
 * number, not looked up, so the cycles in user() must change together with accounts(), groups()
 * and content(). Numbers must not be negative, as remainders of them index the tables.
 */
#include "bw_test_people.h"

#include "bw_test_database.h"

namespace
{
// Invented names: any likeness to a real person is chance.
const char* const first_names[] = {"Arlo",  "Brisa", "Corvin", "Dalla", "Evander", "Fira",  "Gaspen", "Hollis",
                                   "Isolde", "Jory", "Kestra", "Lio",   "Marris",  "Nelda", "Orrin",  "Pella",
                                   "Quenna", "Rusk", "Sabel",  "Tamsin", "Ulvar",  "Veska", "Wren",   "Yorin"};
// There are 17 last names against 24 first names. The counts share no factor, which last_name()
// relies on to spread the pairs, so keep that when adding names.
const char* const last_names[] = {"Quillfeather", "Marrowby", "Thistledown", "Brackwater", "Emberlin",
                                  "Fallowmere",   "Grisbane", "Hollowell",   "Ironvale",   "Juniperro",
                                  "Kettleby",     "Larkspurr", "Mossgrove",  "Nettlefold", "Oakhurst",
                                  "Pebblewick",   "Quarrendon"};
const int first_count = int(sizeof(first_names) / sizeof(first_names[0]));
const int last_count = int(sizeof(last_names) / sizeof(last_names[0]));
} // namespace

// Padding keeps text order equal to number order up to 99999: 7 gives "p-00007". Larger numbers
// just grow longer.
QString bw_test_people::user_bwid(int i)
{
    return QStringLiteral("p-%1").arg(i, 5, 10, QLatin1Char('0'));
}

QString bw_test_people::first_name(int i)
{
    return QLatin1String(first_names[i % first_count]);
}

// Adding i / 24 shifts the last names by one more on each round of first names. User 0 is Arlo
// Quillfeather; user 24 is Arlo again, but (1 + 24) % 17 = 8 makes him Ironvale. A full name first
// comes back after 24 * 17 = 408 users.
QString bw_test_people::last_name(int i)
{
    return QLatin1String(last_names[(i / first_count + i) % last_count]);
}

// The number at the end keeps usernames apart when full names repeat: user 24 is "aironvale24".
QString bw_test_people::username(int i)
{
    return first_name(i).left(1).toLower() + last_name(i).toLower() + QString::number(i);
}

QString bw_test_people::password(int i)
{
    return QStringLiteral("pw") + QString::number(i);
}

// Repeats every 20 users: type 2 at 6 and 12, type 3 at 9, type 4 at 19. A test that needs all
// four types therefore needs at least 20 users.
int bw_test_people::user_type(int i)
{
    // Mostly candidates, some tutors and managers, a few administrators.
    static const int types[] = {1, 1, 1, 1, 1, 1, 2, 1, 1, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 4};
    return types[i % 20];
}

// The fields cycle with different periods, so their combinations vary. User 5 has status 0 (5 %
// 11), account "ac-3" (1 + 5 % 3), group "ug-2" (1 + 5 % 4) and the linked content "c-tide-0001"
// (5 % 5 is 0).
QString bw_test_people::user(int i)
{
    QString record = QStringLiteral("<bwid>") + user_bwid(i) + QStringLiteral("</bwid><user_type>")
                     + QString::number(user_type(i)) + QStringLiteral("</user_type><status>")
                     + (i % 11 == 5 ? QStringLiteral("0") : QStringLiteral("1")) + QStringLiteral("</status><first_name>")
                     + first_name(i) + QStringLiteral("</first_name><last_name>") + last_name(i)
                     + QStringLiteral("</last_name><username>") + username(i) + QStringLiteral("</username><password>")
                     + password(i) + QStringLiteral("</password><account_id>ac-") + QString::number(1 + i % 3)
                     + QStringLiteral("</account_id><studentno>S") + QString::number(10000 + i)
                     + QStringLiteral("</studentno><user_email_address>") + username(i)
                     + QStringLiteral("@example.invalid</user_email_address><town>Lowmere</town>");
    // Users 3, 7, 11 and so on get no group element at all. As those are the ones that would fall
    // to "ug-4", that group has no members.
    if (i % 4 != 3)
        record += QStringLiteral("<user_groups><g>ug-") + QString::number(1 + i % 4) + QStringLiteral("</g></user_groups>");
    if (i % 5 == 0)
        record += QStringLiteral("<linked_content><c>") + content_bwid(1) + QStringLiteral("</c></linked_content>");
    return record;
}

QStringList bw_test_people::users(int count)
{
    QStringList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(user(i));
    return list;
}

QStringList bw_test_people::accounts()
{
    return {QStringLiteral("<bwid>ac-1</bwid><name>Lowmere College</name>"),
            QStringLiteral("<bwid>ac-2</bwid><name>Brackwater Academy</name>"),
            QStringLiteral("<bwid>ac-3</bwid><name>Fernhollow School</name>")};
}

QStringList bw_test_people::groups()
{
    QStringList list;
    const char* const names[] = {"Morning class", "Evening class", "Field study", "Resits"};
    // The accounts wrap round: "ug-1" to "ug-3" belong to "ac-1" to "ac-3", and "ug-4" to "ac-1"
    // again.
    for (int g = 0; g < 4; ++g)
        list.append(QStringLiteral("<bwid>ug-%1</bwid><name>%2</name><status>1</status><account_id><a>ac-%3</a></account_id>")
                        .arg(g + 1)
                        .arg(QLatin1String(names[g]))
                        .arg(1 + g % 3));
    return list;
}

// Numbering starts at 1, and the + 2 brings 1 to the first word: 1 gives "c-tide-0001", 2
// "c-knot-0002" and 3 "c-map-0003".
QString bw_test_people::content_bwid(int n)
{
    static const char* const words[] = {"tide", "knot", "map"};
    return QStringLiteral("c-%1-%2").arg(QLatin1String(words[(n + 2) % 3])).arg(n, 4, 10, QLatin1Char('0'));
}

QStringList bw_test_people::content()
{
    // Joined to the first two items only; the third has no access element, which gives tests an
    // item of the other kind.
    const QString open = QStringLiteral("<candidate_access><available>see_individual_membership</available></candidate_access>");
    return {QStringLiteral("<bwid>%1</bwid><name>Tide tables quiz</name><c_type>1</c_type><status>1</status>"
                           "<account_id><a>ac-1</a></account_id>")
                    .arg(content_bwid(1))
                + open,
            QStringLiteral("<bwid>%1</bwid><name>Knot tying survey</name><c_type>2</c_type><status>1</status>"
                           "<account_id><a>any_account</a></account_id>")
                    .arg(content_bwid(2))
                + open,
            QStringLiteral("<bwid>%1</bwid><name>Map reading lesson</name><c_type>3</c_type><status>1</status>"
                           "<account_id><a>ac-2</a></account_id>")
                .arg(content_bwid(3))};
}

QString bw_test_people::type_titles()
{
    return QStringLiteral("<user_title>Candidate</user_title><tutor_title>Tutor</tutor_title>"
                          "<learning_manager_title>Manager</learning_manager_title>"
                          "<database_manager_title>Administrator</database_manager_title>"
                          "<super_user_title>Owner</super_user_title>\n");
}

// The titles are appended to whatever settings the database has, so a second call on the same
// database repeats them.
void bw_test_people::fill(bw_test_database& db, int count)
{
    db.settings += type_titles();
    for (const QString& record : accounts())
        db.set_record(QStringLiteral("accounts"), record);
    for (const QString& record : groups())
        db.set_record(QStringLiteral("usergroups"), record);
    for (const QString& record : content())
        db.set_record(QStringLiteral("content_records"), record);
    for (int i = 0; i < count; ++i)
        db.set_record(QStringLiteral("users"), user(i));
}
