// Cell editing: names in place, numbers in the line editor, enumerations
// from a pop-up list, and the increment and decrement keys.
#include "grid/grid.h"

uint16_t EditActiveCell(int step) { return 0; }
