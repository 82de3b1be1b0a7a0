// Angle units of the grid world, 7680 to a full turn (one unit is 0.046875
// degree), angle 0 along +x and growing towards +y; and the truth values.
#pragma once

#include <cstdint>

constexpr std::int16_t ANGLE_0 = 0;
constexpr std::int16_t ANGLE_15 = 320;
constexpr std::int16_t ANGLE_30 = 640;
constexpr std::int16_t ANGLE_45 = 960;
constexpr std::int16_t ANGLE_60 = 1280;
constexpr std::int16_t ANGLE_75 = 1600;
constexpr std::int16_t ANGLE_90 = 1920;
constexpr std::int16_t ANGLE_105 = 2240;
constexpr std::int16_t ANGLE_120 = 2560;
constexpr std::int16_t ANGLE_145 = 2880; // 135 degrees, despite the name
constexpr std::int16_t ANGLE_150 = 3200;
constexpr std::int16_t ANGLE_165 = 3520;
constexpr std::int16_t ANGLE_180 = 3840;
constexpr std::int16_t ANGLE_195 = 4160;
constexpr std::int16_t ANGLE_210 = 4480;
constexpr std::int16_t ANGLE_225 = 4800;
constexpr std::int16_t ANGLE_240 = 5120;
constexpr std::int16_t ANGLE_255 = 5440;
constexpr std::int16_t ANGLE_270 = 5760;
constexpr std::int16_t ANGLE_285 = 6080;
constexpr std::int16_t ANGLE_300 = 6400;
constexpr std::int16_t ANGLE_315 = 6720;
constexpr std::int16_t ANGLE_330 = 7040;
constexpr std::int16_t ANGLE_345 = 7360;
constexpr std::int16_t ANGLE_360 = 7680;
constexpr std::int16_t ANGLE_15UNIT = 320; // the step of the table above

constexpr std::int16_t TRUE = 1;
constexpr std::int16_t FALSE = 0;
