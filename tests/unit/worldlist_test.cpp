// The world's files have one home, the program's lists (m_gridfiles,
// m_texturefiles, m_palettefile, q_mapfile); the build reads its list of
// outputs out of them (cmake/world_files.cmake). Both must name the same
// files in the same order, or the build would make a world the program
// cannot read, or miss a file it writes.

#include "app/mi_iface.h"
#include "sectorview/quarvel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

TEST(WorldList, BuildNamesTheProgramsFiles)
{
    std::vector<std::string> program(std::begin(m_gridfiles), std::end(m_gridfiles));
    program.insert(program.end(), std::begin(m_texturefiles), std::end(m_texturefiles));
    program.push_back(m_palettefile);
    program.push_back(q_mapfile);

    std::vector<std::string> build;
    std::istringstream in(TC_WORLD_FILES);
    for (std::string name; in >> name;)
    {
        build.push_back(name);
    }
    EXPECT_EQ(build, program);
}
