// The technology editor: marks the advances one race knows.
#include "editors/editors.h"

void TechEdit(uint16_t race, const char* raceName) {}
void TechEvenUp(uint16_t race) {}
