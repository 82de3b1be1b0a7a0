// The interface: the player's state, the task dispatcher and the two
// interactive views, first person and map.
#pragma once

#include <cstdint>

constexpr std::int16_t TaskEsc = -1;

// The task the dispatcher starts with (1 unless the command line says otherwise).
extern std::int16_t m_firsttask;

void m_Interface();
std::int16_t Task1(std::int16_t& x, std::int16_t& y, std::int16_t& angle);
std::int16_t Task2(std::int16_t& x, std::int16_t& y, std::int16_t& angle);

// Ends the program at once with `status`: back to text mode, the grid tables
// released as at a normal end. Used where a task cannot go on.
[[noreturn]] void m_Exit(int status);
