// Slots every object is wired to whose work belongs to the object menu.
#include "bw_screen.h"

#include "bw_item_common.h"

#include <QCheckBox>
#include <QGraphicsItem>

void bw_screen::context_menu_slot(bw_object*, e_bwob_type, QPoint)
{
}
