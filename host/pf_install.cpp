// The program finds its folder through /proc/self/exe, so a build tree or an
// install can be moved as a whole and still finds its default world.

#include "host/pf_install.h"

#include <climits>
#include <filesystem>
#include <unistd.h>

std::vector<std::string> pf_DefaultWorldDirs()
{
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
    {
        return {};
    }
    self[n] = '\0';
    std::filesystem::path bin = std::filesystem::path(self).parent_path();
    std::error_code ec;
    std::vector<std::string> dirs;
    for (const std::filesystem::path& p : {bin / "data", bin / ".." / "share" / "tilecast"})
    {
        std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
        dirs.push_back(ec ? p.string() : c.string());
    }
    return dirs;
}
