#pragma once

// The kind of answer of an entry field, stored as "field_type".
enum e_field_type
{
    field_free_text_flexible = 0,
    field_free_text_no_error = 1,
    field_free_text_no_spaces_flexible = 2,
    field_free_text_no_spaces_no_error = 3,
    field_integer = 4,
    field_real = 5
};
