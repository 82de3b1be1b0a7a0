// The interface: player state, task dispatcher, and the first-person and map
// view tasks. Each task loops over frames and key reads and returns the code
// of the task to run next.

#include "app/mi_iface.h"

#include "app/gl_angle.h"
#include "app/gl_var.h"
#include "assets/mi_files.h"
#include "assets/mi_map.h"
#include "mapview/db_map.h"
#include "mapview/db_rays.h"
#include "platform/pf_keys.h"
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

} // namespace

const char* const m_gridfiles[M_GRIDFILES] = {"wall_u.map", "wall_d.map", "wall_r.map",
                                              "wall_l.map", "floor.map",  "cell.map"};
const char* const m_texturefiles[M_TEXTUREFILES] = {
    "wall00.pcx", "wall10.pcx", "wall11.pcx", "wall15.pcx", "wall14.pcx", "wall18.pcx",
    "wall17.pcx", "wall16.pcx", "wall12.pcx", "wall13.pcx", "enemy00.pcx"};
const char* const m_palettefile = "pal.pcx";

void m_LoadWorld()
{
    auto name = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    m_FreeWorld();
    MapTableU = m_InitMap(name(m_gridfiles[0]));
    MapTableD = m_InitMap(name(m_gridfiles[1]));
    MapTableR = m_InitMap(name(m_gridfiles[2]));
    MapTableL = m_InitMap(name(m_gridfiles[3]));
    CellTable = m_InitMap(name(m_gridfiles[4]));
    FloorTable = m_InitMap(name(m_gridfiles[5]));
    for (int slot = M_TEXTUREFILES - 1; slot >= 0; slot--)
    {
        std::free(Texture[slot]);
        Texture[slot] = m_LoadSmallPcx(name(m_texturefiles[slot]));
    }
}

void m_FreeWorld()
{
    std::int16_t** tables[] = {&MapTableU, &MapTableD, &MapTableL,
                               &MapTableR, &CellTable, &FloorTable};
    for (std::int16_t** t : tables)
    {
        m_CloseMap(*t);
        *t = nullptr;
    }
}

std::int16_t m_ReduceAngle(std::int16_t angle)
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

void m_DrawFirstPerson(std::int16_t x, std::int16_t y, std::int16_t angle)
{
    if (adj_drawceilfloor)
    {
        r_DrawFrame(x, y, angle);
    }
    else
    {
        v_ClearScreen();
        r_rcast(x, y, angle);
    }
}

std::int16_t Task1(std::int16_t& x, std::int16_t& y, std::int16_t& angle)
{
    v_ClearScreen();
    int key = KEY_NONE;
    for (;;)
    {
        switch (key)
        {
        case PF_KEY_ESC:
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
        angle = m_ReduceAngle(angle);
        m_DrawFirstPerson(x, y, angle);
        v_FlushScreenBuffer();
        key = pf_ReadKey();
        if (key == PF_KEY_ESC)
        {
            return TaskEsc;
        }
    }
}

int m_Interface()
{
    std::int16_t x = START_X;
    std::int16_t y = START_Y;
    std::int16_t angle = START_ANGLE;
    std::int16_t task = m_firsttask;

    if (r_Init() != 0)
    {
        return 0;
    }
    v_InitScreenBuffer();
    v_SetMode(VMODE_13H);
    m_SetPaletteFile(reinterpret_cast<const unsigned char*>(m_palettefile));
    for (;;)
    {
        pf_keys_SetView(task); // the keys overlay and the bindings fit the view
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
            // A sector map the viewer cannot view ends the run at once,
            // without the closing message (the viewer has said why).
            if (quarvel_main() != 0)
            {
                return 1;
            }
            task = TaskEsc;
            break;
        default:
            v_SetMode(VMODE_TEXT);
            std::printf("m_Interface(): Task inexistente.\n");
            // A task code that names no task: the run has failed.
            return 1;
        }
        if (task == TaskEsc)
        {
            v_SetMode(VMODE_TEXT);
            std::printf("m_Interface()... Ok!\n");
            return 0;
        }
    }
}

namespace
{
constexpr double MAP_PI = 3.1415; // the map task's own pi, not the renderer's

// The map task turns without reducing the angle (the first-person task does
// that on its next frame). Only a turn that would leave the 16-bit range is
// brought back into 0..7679, which keeps the same heading.
std::int16_t turned(std::int16_t angle, std::int32_t by)
{
    std::int32_t a = angle + by;
    if (a > INT16_MAX || a < INT16_MIN)
    {
        a %= ANGLE_360;
        if (a < 0)
        {
            a += ANGLE_360;
        }
    }
    return static_cast<std::int16_t>(a);
}

// A world position, turned into a screen point by the map window, with
// offsets that may not fit a 16-bit position held at its ends.
void mappoint(std::int32_t wx, std::int32_t wy, std::int16_t& sx, std::int16_t& sy)
{
    sx = static_cast<std::int16_t>(wx > INT16_MAX ? INT16_MAX : (wx < INT16_MIN ? INT16_MIN : wx));
    sy = static_cast<std::int16_t>(wy > INT16_MAX ? INT16_MAX : (wy < INT16_MIN ? INT16_MIN : wy));
    d_PlayerPositionMap(&sx, &sy);
}

void drawmapframe(std::int16_t x, std::int16_t y, std::int16_t angle)
{
    d_DrawEaglesView(xmap, ymap, cxmap, cymap);
    // Each sprite is its image spread over a 64x64-unit square centred on it.
    const std::int16_t n = Sprite ? (SpriteN < SpriteMaxN ? SpriteN : SpriteMaxN) : 0;
    for (std::int16_t i = 0; i < n; i++)
    {
        std::int16_t x1, y1, x2, y2;
        mappoint(Sprite[i].x - 32, Sprite[i].y - 32, x1, y1);
        mappoint(Sprite[i].x + 32, Sprite[i].y + 32, x2, y2);
        v_DrawSmallTTexture(x1, y1, x2, y2, Sprite[i].texture);
    }
    d_DrawPlayerEaglesView(x, y, angle);
    if (d_showrays)
    {
        d_DrawRays(x, y, angle);
    }
    v_FlushScreenBuffer();
}
} // namespace

std::int16_t Task2(std::int16_t& x, std::int16_t& y, std::int16_t& angle)
{
    // Counts 'g' presses since entry (or since the last 'G'): with cell
    // filling off, odd counts switch the grid and even ones the wall fill.
    std::int16_t g_func = 1;
    int key = 'r'; // the entry draws a frame before any key is read
    for (;;)
    {
        bool draw = true;
        switch (key)
        {
        case '1':
            return 1;
        case '3':
            return 3;
        case '+':
            d_ZoomIn();
            break;
        case '-':
            d_ZoomOut(); // a refused step still draws
            break;
        case 'F':
        case 'f':
            adj_followmode ^= 1;
            break;
        case 'G':
            adj_mapcellfillmode ^= 1;
            adj_mapgridmode = 0;
            adj_mapwallfillmode = 0;
            g_func = 0;
            break;
        case 'g':
            if ((g_func & 1) || adj_mapcellfillmode)
            {
                adj_mapgridmode ^= 1;
            }
            else
            {
                adj_mapwallfillmode ^= 1;
            }
            g_func = static_cast<std::int16_t>(g_func + 1);
            break;
        case 'R':
        case 'r':
            break;
        case 0:
        {
            // Extended key. Walking mode moves the player; panning mode
            // moves the map, 4 pixels a press.
            const int sc = pf_ReadKey();
            if (adj_followmode == 0)
            {
                const double a = angle * MAP_PI / ANGLE_180;
                switch (sc)
                {
                case PF_SC_LEFT:
                    angle = turned(angle, adj_angle);
                    break;
                case PF_SC_RIGHT:
                    angle = turned(angle, -adj_angle);
                    break;
                case PF_SC_UP:
                    x = stepped(x, adj_speed1 * std::cos(a));
                    y = stepped(y, adj_speed1 * std::sin(a));
                    break;
                case PF_SC_DOWN:
                    x = stepped(x, -(adj_speed2 * std::cos(a)));
                    y = stepped(y, -(adj_speed2 * std::sin(a)));
                    break;
                default:
                    break;
                }
            }
            else
            {
                d_PanMap(sc);
            }
            break;
        }
        default:
            draw = false;
            break;
        }
        if (adj_followmode == 0)
        {
            // Keep the player at screen point (160, 100), drawn or not.
            xmap = 160.0f - x * cxmap / 64.0f;
            ymap = y * cymap / 64.0f + 100.0f;
        }
        if (draw)
        {
            drawmapframe(x, y, angle);
        }
        key = pf_ReadKey();
        if (key == PF_KEY_ESC)
        {
            // The run ends here: the frame buffer goes, and Address is
            // display memory again.
            v_FreeScreenBuffer();
            return TaskEsc;
        }
    }
}
