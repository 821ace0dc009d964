#pragma once

// How a table writes new lines. Lines are always read back by their content,
// so a table holds lines of all three kinds; when writing, any value other
// than plain and enciphered is taken as base64.
enum e_encryption_type : int
{
    encryption_plain = 0,
    encryption_base64 = 1,
    encryption_enciphered = 2
};
