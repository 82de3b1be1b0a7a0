// The interface: the player's state, the task dispatcher and the two
// interactive views, first person and map.
#pragma once

#include <cstdint>

constexpr std::int16_t TaskEsc = -1;

// The task the dispatcher starts with (1 unless the command line says otherwise).
extern std::int16_t m_firsttask;

// Runs the tasks until one ends the run; returns the program's exit status:
// 0, or 1 when the sector viewer could not view its map.
int m_Interface();
std::int16_t Task1(std::int16_t& x, std::int16_t& y, std::int16_t& angle);
std::int16_t Task2(std::int16_t& x, std::int16_t& y, std::int16_t& angle);
