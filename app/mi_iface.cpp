// The interface: player state, task dispatcher, and the first-person and map
// view tasks. Each task loops over frames and key reads and returns the code
// of the task to run next.

#include "app/mi_iface.h"

#include "app/gl_angle.h"
#include "app/gl_var.h"
#include "assets/mi_files.h"
#include "assets/mi_map.h"
#include "mapview/db_map.h"
#include "platform/pf_pc.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"
#include "render/re_txmap.h"
#include "sectorview/quarvel.h"
#include "video/vd_video.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::int16_t m_firsttask = 1;

namespace
{
constexpr int KEY_NONE = -1; // the entry of a task: matches no key
constexpr int KEY_ESC = 27;

// A position plus a step of trunc(d) units. Positions are not limited by the
// world, but they stay 16-bit: a step past the range stops at its end.
std::int16_t stepped(std::int16_t v, double d)
{
    double t = std::trunc(d);
    double r = static_cast<double>(v) + t;
    if (r > 32767.0)
    {
        return 32767;
    }
    if (r < -32768.0)
    {
        return -32768;
    }
    return static_cast<std::int16_t>(r);
}

std::int16_t reduceangle(std::int16_t angle)
{
    std::int32_t a = angle;
    while (a >= ANGLE_360)
    {
        a -= ANGLE_360;
    }
    while (a < 0)
    {
        a += ANGLE_360;
    }
    return static_cast<std::int16_t>(a);
}
} // namespace

std::int16_t Task1(std::int16_t& x, std::int16_t& y, std::int16_t& angle)
{
    v_ClearScreen();
    int key = KEY_NONE;
    for (;;)
    {
        switch (key)
        {
        case KEY_ESC:
            return TaskEsc;
        case '2':
            return 2;
        case 'F':
        case 'f':
            adj_drawceilfloor ^= 1;
            break;
        case 'W':
        case 'w':
            adj_drawwall ^= 1;
            break;
        case 'S':
        case 's':
            adj_drawsprite ^= 1;
            break;
        case 'L':
            adj_ambientlight = static_cast<std::int16_t>(adj_ambientlight + 1);
            if (adj_ambientlight > LightMax)
            {
                adj_ambientlight = LightMax;
            }
            break;
        case 'l':
            adj_ambientlight = static_cast<std::int16_t>(adj_ambientlight - 1);
            if (adj_ambientlight < 0)
            {
                adj_ambientlight = 0;
            }
            break;
        case 'k':
            // No upper bound, but the setting is 16-bit: it stops at the top.
            if (adj_lightfactordist < 32767)
            {
                adj_lightfactordist++;
            }
            break;
        case 'K':
            adj_lightfactordist = static_cast<std::int16_t>(adj_lightfactordist - 1);
            if (adj_lightfactordist < 0)
            {
                adj_lightfactordist = 0;
            }
            break;
        case 0:
            // Extended key: the scan code follows. 'K' and the left arrow's
            // scan code are both 75; only the 0 before it tells them apart.
            switch (pf_ReadKey())
            {
            case PF_SC_LEFT:
                angle = static_cast<std::int16_t>(angle + adj_angle);
                break;
            case PF_SC_RIGHT:
                angle = static_cast<std::int16_t>(angle - adj_angle);
                break;
            case PF_SC_UP:
                x = stepped(x, adj_speed1 * r_cos(angle));
                y = stepped(y, adj_speed1 * r_sin(angle));
                break;
            case PF_SC_DOWN:
                x = stepped(x, -(adj_speed2 * r_cos(angle)));
                y = stepped(y, -(adj_speed2 * r_sin(angle)));
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
        angle = reduceangle(angle);
        if (adj_drawceilfloor)
        {
            re_txmap_floortest(x, y, angle);
        }
        else
        {
            v_ClearScreen();
        }
        r_rcast(x, y, angle);
        v_FlushScreenBuffer();
        key = pf_ReadKey();
        if (key == KEY_ESC)
        {
            return TaskEsc;
        }
    }
}

void m_Interface()
{
    std::int16_t x = 672;
    std::int16_t y = 3616;
    std::int16_t angle = ANGLE_270;
    std::int16_t task = m_firsttask;

    if (r_Init() != 0)
    {
        return;
    }
    v_InitScreenBuffer();
    v_SetMode(VMODE_13H);
    m_SetPaletteFile(reinterpret_cast<const unsigned char*>("pal.pcx"));
    for (;;)
    {
        switch (task)
        {
        case 1:
            task = Task1(x, y, angle);
            break;
        case 2:
            task = Task2(x, y, angle);
            break;
        case 3:
            task = r_sprte_main(x, y, angle);
            break;
        case 4:
            quarvel_main();
            task = TaskEsc;
            break;
        default:
            v_SetMode(VMODE_TEXT);
            std::printf("m_Interface(): Task inexistente.\n");
            return;
        }
        if (task == TaskEsc)
        {
            v_SetMode(VMODE_TEXT);
            std::printf("m_Interface()... Ok!\n");
            return;
        }
    }
}

void m_Exit(int status)
{
    v_SetMode(VMODE_TEXT);
    std::int16_t** tables[] = {&MapTableU, &MapTableD, &MapTableL, &MapTableR, &CellTable,
                               &FloorTable};
    for (std::int16_t** t : tables)
    {
        if (*t)
        {
            m_CloseMap(*t);
            *t = nullptr;
        }
    }
    std::fflush(stdout);
    std::exit(status);
}

std::int16_t Task2(std::int16_t&, std::int16_t&, std::int16_t&)
{
    return TaskEsc;
}
