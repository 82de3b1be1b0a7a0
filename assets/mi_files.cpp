// PCX loaders (to be written).
#include "assets/mi_files.h"

unsigned char* m_LoadSmallPcx(const unsigned char*) { return nullptr; }
std::int16_t m_SetPaletteFile(const unsigned char*) { return 2; }
void mi_files_main() {}
