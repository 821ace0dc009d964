// The tree's context menu, screen files, the paste file and the content report.
#include "bw_edit.h"

