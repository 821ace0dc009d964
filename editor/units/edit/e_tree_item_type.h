#pragma once

// The kinds of items of the content editor's tree of versions and screens;
// bw_tree_item takes them as its item type, which sets what the user may do.
// Inside a namespace so the short names stay out of the global one (write
// e_tree_item_type::screen).
namespace tree_item_kinds
{
enum e_tree_item_type : int
{
    next_version = 1,       // the editable content, first at the top level
    screen = 2,             // a screen of the next version
    old_version = 3,        // a published version whose version file is not here
    old_version_local = 4,  // a published version whose version file is here
    old_version_screen = 5  // a screen of a loaded published version
};
} // namespace tree_item_kinds

using e_tree_item_type = tree_item_kinds::e_tree_item_type;
