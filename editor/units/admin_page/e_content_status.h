#pragma once

#include <QString>

// Content states as records store them under "status"; absent reads as -2.
enum class e_content_status : int
{
    absent = -2,
    deleted = -1,
    inactive = 0,
    active = 1,
    active_but_closed = 2
};

namespace content_states
{
// The page-text key of a state's name; empty outside -1..2 (absent shows nothing).
inline QString name_key(int status)
{
    static const char* const keys[] = {"status_deleted_name", "status_inactive_name", "status_active_name",
                                       "status_active_but_closed_name"};
    return status >= -1 && status <= 2 ? QString::fromLatin1(keys[status + 1]) : QString();
}
} // namespace content_states
