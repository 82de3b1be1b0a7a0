// Grid table loader (to be written).
#include "assets/mi_map.h"

std::int16_t* m_InitMap(const unsigned char*) { return nullptr; }
std::int16_t m_LoadMap(const unsigned char*, std::int16_t*) { return 2; }
void m_CloseMap(std::int16_t*) {}
