// Entry point: the platform's options, then the start-up of the system: the
// six grid tables, the eleven textures, the shading table, the sprites, the
// interface, and at the end the release of the grid tables.

#include "app/mi_iface.h"
#include "host/pf_args.h"
#include "host/pf_file.h"
#include "host/pf_install.h"
#include "host/pf_outputs.h"
#include "host/pf_say.h"
#include "mapview/db_rays.h"
#include "platform/pf_boot.h"
#include "sectorview/quarvel.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Whether `dir` holds any of the world's files: a grid, a texture, the
// palette or the sector viewer's map.
bool worldin(const std::string& dir)
{
    auto here = [&](const char* f) { return ::access((dir + "/" + f).c_str(), F_OK) == 0; };
    for (const char* f : m_gridfiles)
    {
        if (here(f))
        {
            return true;
        }
    }
    for (const char* f : m_texturefiles)
    {
        if (here(f))
        {
            return true;
        }
    }
    return here(m_palettefile) || here(q_mapfile);
}

// The files of the world the run may read, which no output may write over:
// those there are in the data folder (or the folder the program starts in)
// and in the default world's.
std::vector<std::string> worldfiles(const pf_Options& opt)
{
    std::vector<std::string> dirs = pf_DefaultWorldDirs();
    dirs.insert(dirs.begin(), opt.data.empty() ? "." : opt.data);
    std::vector<std::string> files;
    auto add = [&](const std::string& dir, const char* name)
    {
        const std::string path = dir + "/" + name;
        if (::access(path.c_str(), F_OK) == 0)
        {
            files.push_back(path);
        }
    };
    for (const std::string& dir : dirs)
    {
        for (const char* f : m_gridfiles)
        {
            add(dir, f);
        }
        for (const char* f : m_texturefiles)
        {
            add(dir, f);
        }
        add(dir, m_palettefile);
        add(dir, q_mapfile);
    }
    return files;
}

// A newcomer who starts the program in a folder without a world gets the
// default world that was built or installed with the program, and a line on
// standard error saying where it is. With --data the folder was chosen, so
// then the line says why the world is empty instead.
void checkworld(const pf_Options& opt)
{
    if (worldin("."))
    {
        return;
    }
    if (opt.data.empty())
    {
        for (const std::string& dir : pf_DefaultWorldDirs())
        {
            if (worldin(dir) && ::chdir(dir.c_str()) == 0)
            {
                pf_Say("no world files here; using the default world in %s", dir.c_str());
                return;
            }
        }
    }
    // The advice fits how the folder was chosen: --data named it, or it is
    // where the program was started and no default world was found.
    char cwd[4096];
    pf_Say("no world files in %s%s", ::getcwd(cwd, sizeof cwd) ? cwd : ".",
           opt.data.empty() ? "; run it in the data folder or give --data DIR"
                            : ", the folder --data names");
}
} // namespace

int main(int argc, char** argv)
{
    pf_Options opt;
    int status = pf_ParseArgs(argc, argv, opt);
    if (status >= 0)
    {
        return status;
    }
    if (!opt.map.empty())
    {
        // The sector viewer asks for its own file name; the platform gives
        // it this file. One that cannot be read is said before anything opens.
        std::FILE* f = pf_OpenFile(opt.map.c_str(), "rb");
        if (!f)
        {
            pf_Say("%s: %s", opt.map.c_str(), pf_OpenFailure());
            return 1;
        }
        std::fclose(f);
        pf_SetFileAlias(q_mapfile, opt.map);
    }
    std::string error;
    // The world's files are gathered only when an output must be held
    // against them: that takes dozens of look-ups, about 0.1 ms of a start.
    if (pf_HasOutputs(opt))
    {
        opt.inputs = worldfiles(opt);
        if (!opt.map.empty())
        {
            opt.inputs.push_back(opt.map);
        }
    }
    if (!pf_Open(opt, error))
    {
        pf_Say("%s", error.c_str());
        return 1;
    }
    m_firsttask = static_cast<std::int16_t>(opt.task);
    d_showrays = opt.rays;
    q_maxwalls = static_cast<std::int16_t>(opt.maxwalls);
    checkworld(opt);

    if (const char* failed = m_StartUp())
    {
        std::fputs(failed, stdout);
        pf_Close();
        return 1;
    }
    status = m_Interface();

    m_FreeWorld();
    // A file the options asked for that could not be written whole makes the
    // run fail, though it went on to its end.
    if (!pf_Close() && status == 0)
    {
        status = 1;
    }
    // So does a run whose messages could not be written (standard output
    // into a full disk): said in one line.
    if (pf_FinishOutput("tilecast") != 0 && status == 0)
    {
        status = 1;
    }
    return status;
}
