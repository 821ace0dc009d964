#pragma once

// The one numbering of the local link's commands. Only the names travel; each
// receiver fills a table from the names it knows to these numbers, and a name
// its table lacks gives unknown. Scoped so that names such as start or
// close_down cannot clash with the slots of the same names.
enum class e_local_command : int
{
    unknown = 0,
    editor_starting = 1,
    no_server_connection = 2,
    shut_down = 3,
    build_ready = 4,
    close_down = 5,
    start = 6,
    build_failed = 7,
    build_progress = 8,
    build_finished = 9
};
