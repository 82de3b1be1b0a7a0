// The whole-folder commit of tilecast-world: lock, clear away what an
// earlier run left, build beside, carry the user's files, exchange, remove.

#include "tools/worldcommit.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace worldcommit
{
namespace
{
// The folder to replace, by its full name, and the folder it lies in.
struct Where
{
    std::string dir, parent, base;
};

// A name beside the world's folder that is ours: ".BASE.tilecast-WHAT".
std::string beside(const Where& w, const std::string& what)
{
    return w.parent + "/." + w.base + ".tilecast-" + what;
}

bool locate(const std::string& given, Where& w, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // A symbolic link to a folder stands for that folder: the folder is
    // replaced, the link stays.
    fs::path p = fs::weakly_canonical(fs::absolute(given, ec), ec);
    if (ec)
    {
        error = given + ": " + ec.message();
        return false;
    }
    if (!p.has_filename())
    {
        p = p.parent_path();
    }
    if (p == p.root_path())
    {
        error = given + ": the root folder cannot hold a world; name a folder inside it";
        return false;
    }
    w.dir = p.string();
    w.parent = p.parent_path().string();
    w.base = p.filename().string();
    return true;
}

// A test's way into the commit: TILECAST_WORLD_HOOK=ACTION:POINT stops
// (SIGSTOP) or kills (SIGKILL) the run when it reaches POINT, or makes the
// step at POINT fail as a refused rename would. Unset, nothing happens.
bool hook(const char* point)
{
    static const char* spec = std::getenv("TILECAST_WORLD_HOOK");
    if (!spec)
    {
        return false;
    }
    const std::string s = spec;
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos || s.compare(colon + 1, std::string::npos, point) != 0)
    {
        return false;
    }
    const std::string action = s.substr(0, colon);
    if (action == "kill")
    {
        std::raise(SIGKILL);
    }
    else if (action == "stop")
    {
        std::raise(SIGSTOP);
    }
    return action == "fail";
}

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str()))
    {
        while (const dirent* e = ::readdir(d))
        {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
            {
                names.push_back(n);
            }
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// "NAME.tmp-XXXXXX", a file an earlier writer of NAME left half made.
bool leftoverOf(const std::string& entry, const std::string& name)
{
    return entry.size() == name.size() + 11 && entry.compare(0, name.size(), name) == 0 &&
           entry.compare(name.size(), 5, ".tmp-") == 0;
}

bool isWorlds(const std::string& entry, const std::vector<std::string>& worldNames)
{
    for (const std::string& n : worldNames)
    {
        if (entry == n || leftoverOf(entry, n))
        {
            return true;
        }
    }
    return false;
}

// True when `a` and `b` are one file (a hard link), or symbolic links to
// the same name.
bool sameEntry(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0)
    {
        return false;
    }
    if (S_ISLNK(sa.st_mode) && S_ISLNK(sb.st_mode))
    {
        std::error_code ea, eb;
        return std::filesystem::read_symlink(a, ea) == std::filesystem::read_symlink(b, eb) &&
               !ea && !eb;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Empties and removes the temporary folder `temp`: the world's files go
// (the old world's or an unfinished new one's), so do the links to files
// that DIR still holds; a file only `temp` holds is moved back into DIR.
// False when something had to stay (said through `tell`).
bool clearTemp(const std::string& temp, const Where& w, const std::vector<std::string>& worldNames,
               void (*tell)(const std::string&))
{
    bool all = true;
    bool first = true;
    for (const std::string& e : entries(temp))
    {
        const std::string from = temp + "/" + e, to = w.dir + "/" + e;
        struct stat st;
        const bool inDir = ::lstat(to.c_str(), &st) == 0;
        if (isWorlds(e, worldNames) || (inDir && sameEntry(from, to)))
        {
            if (::unlink(from.c_str()) != 0)
            {
                all = false;
            }
            if (first && hook("clearing"))
            {
                all = false;
            }
            first = false;
        }
        else if (!inDir &&
                 ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        {
            tell(to + ": put back from " + temp + ", where an unfinished run had left it");
        }
        else
        {
            tell(temp + ": kept, as it holds " + e + ", which differs from " + to);
            all = false;
        }
    }
    return all && ::rmdir(temp.c_str()) == 0;
}

// What earlier runs killed half-way left beside DIR: a world moved out of
// the way by a swap of two renames goes back first when DIR is missing.
void clearStale(const Where& w, const std::vector<std::string>& worldNames,
                void (*tell)(const std::string&))
{
    const std::string prefix = "." + w.base + ".tilecast-";
    std::vector<std::string> temps;
    for (const std::string& e : entries(w.parent))
    {
        if (e.size() == prefix.size() + 10 && e.compare(0, prefix.size(), prefix) == 0 &&
            (e.compare(prefix.size(), 4, "new-") == 0 || e.compare(prefix.size(), 4, "old-") == 0))
        {
            temps.push_back(w.parent + "/" + e);
        }
    }
    struct stat st;
    for (const std::string& t : temps)
    {
        if (t.compare(t.size() - 10, 4, "old-") == 0 && ::lstat(w.dir.c_str(), &st) != 0 &&
            std::rename(t.c_str(), w.dir.c_str()) == 0)
        {
            tell(w.dir + ": the world an unfinished run had moved aside is back");
        }
        else if (::lstat(t.c_str(), &st) == 0)
        {
            clearTemp(t, w, worldNames, tell);
        }
    }
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (k < 0 && errno == EINTR)
        {
            continue;
        }
        if (k <= 0)
        {
            if (k == 0)
            {
                errno = ENOSPC;
            }
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        done += static_cast<std::size_t>(k);
    }
    return ::close(fd) == 0;
}

// Links (or, for a symbolic link, copies) every file of DIR that is not the
// old world's into `temp`. False with the reason for the first that cannot be.
bool carry(const Where& w, const std::string& temp, const Files& files,
           const std::vector<std::string>& worldNames, std::string& error)
{
    for (const std::string& e : entries(w.dir))
    {
        const bool replaced =
            std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.first == e; });
        if (replaced ||
            (isWorlds(e, worldNames) && std::none_of(worldNames.begin(), worldNames.end(),
                                                     [&](const std::string& n) { return n == e; })))
        {
            continue; // the old world's file, or one an earlier writer left
        }
        const std::string from = w.dir + "/" + e, to = temp + "/" + e;
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0)
        {
            continue; // gone meanwhile
        }
        int fault = 0;
        if (S_ISREG(st.st_mode))
        {
            fault = ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        }
        else if (S_ISLNK(st.st_mode))
        {
            std::error_code ec;
            const std::filesystem::path target = std::filesystem::read_symlink(from, ec);
            fault = ec ? ec.value() : ::symlink(target.c_str(), to.c_str()) == 0 ? 0 : errno;
        }
        else
        {
            error = from + ": " + (S_ISDIR(st.st_mode) ? "a folder" : "not a regular file") +
                    " in the world's folder, which is replaced whole: move it out of " + w.dir +
                    " first";
            return false;
        }
        if (fault != 0)
        {
            error = from + ": cannot be kept in the new world (" + std::strerror(fault) +
                    "), so the world was not replaced";
            return false;
        }
    }
    return true;
}

// The atomic step: the new folder takes DIR's place and DIR's world the new
// folder's. Where the file system cannot exchange, two renames do it, with
// the old world aside under a name the next run knows to put back.
bool swap(const Where& w, const std::string& temp, bool existing, std::string& aside)
{
    aside = temp;
    if (hook("swap"))
    {
        errno = EBUSY;
        return false;
    }
    if (!existing)
    {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, w.dir.c_str(), RENAME_NOREPLACE) == 0)
        {
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS)
        {
            return false;
        }
        return std::rename(temp.c_str(), w.dir.c_str()) == 0;
    }
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, w.dir.c_str(), RENAME_EXCHANGE) == 0)
    {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
    {
        return false;
    }
    std::string old = beside(w, "old-XXXXXX");
    if (!::mkdtemp(old.data()) || ::rmdir(old.c_str()) != 0 ||
        std::rename(w.dir.c_str(), old.c_str()) != 0)
    {
        return false;
    }
    if (std::rename(temp.c_str(), w.dir.c_str()) != 0)
    {
        const int err = errno;
        std::rename(old.c_str(), w.dir.c_str());
        errno = err;
        return false;
    }
    aside = old;
    return true;
}

// Holds the lock beside DIR for as long as it lives. The lock file is
// removed by its holder before it lets go, so none is left behind; a run
// that waited on a file so removed finds the name gone or new and takes
// the lock again on what the name now is.
class Lock
{
  public:
    ~Lock()
    {
        if (fd_ >= 0)
        {
            ::unlink(name_.c_str());
            ::close(fd_);
        }
    }
    bool take(const Where& w, const std::string& given, void (*tell)(const std::string&),
              std::string& error)
    {
        name_ = beside(w, "lock");
        bool told = false;
        for (;;)
        {
            fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd_ < 0)
            {
                error =
                    name_ + ": cannot make the lock beside " + given + ": " + std::strerror(errno);
                return false;
            }
            int got = ::flock(fd_, LOCK_EX | LOCK_NB);
            if (got != 0 && errno == EWOULDBLOCK)
            {
                if (!told)
                {
                    tell(
                        given +
                        ": another tilecast-world is writing this world; waiting for it to finish");
                    told = true;
                }
                while ((got = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR)
                {
                }
            }
            if (got != 0)
            {
                error = name_ + ": cannot lock: " + std::strerror(errno);
                ::close(fd_);
                fd_ = -1;
                return false;
            }
            struct stat held, named;
            if (::fstat(fd_, &held) == 0 && ::stat(name_.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            {
                return true;
            }
            ::close(fd_); // the holder removed it meanwhile: take the new one
            fd_ = -1;
        }
    }

  private:
    std::string name_;
    int fd_ = -1;
};
} // namespace

bool Commit(const std::string& dir, const Files& files, const std::vector<std::string>& worldNames,
            void (*tell)(const std::string& line), std::string& error)
{
    Where w;
    if (!locate(dir, w, error))
    {
        return false;
    }
    struct stat st;
    if (::stat(w.parent.c_str(), &st) != 0)
    {
        // The folders above DIR, as mkdir -p makes them.
        std::error_code ec;
        std::filesystem::create_directories(w.parent, ec);
        if (ec)
        {
            error = dir + ": " + ec.message();
            return false;
        }
    }
    Lock lock;
    if (!lock.take(w, dir, tell, error))
    {
        return false;
    }
    hook("locked");
    clearStale(w, worldNames, tell);

    const bool existing = ::stat(w.dir.c_str(), &st) == 0;
    if (existing && !S_ISDIR(st.st_mode))
    {
        error = dir + ": is not a folder";
        return false;
    }
    mode_t mode = existing ? (st.st_mode & 07777) : 0;
    if (!existing)
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0777 & ~mask;
    }
    std::string temp = beside(w, "new-XXXXXX");
    if (!::mkdtemp(temp.data()))
    {
        error = dir + ": cannot make the new world beside it: " + std::strerror(errno);
        return false;
    }
    auto abandon = [&](const std::string& why)
    {
        error = why;
        clearTemp(temp, w, worldNames, tell);
        return false;
    };
    for (std::size_t i = 0; i < files.size(); i++)
    {
        if (!writeFile(temp + "/" + files[i].first, files[i].second))
        {
            return abandon(dir + "/" + files[i].first + ": cannot write: " + std::strerror(errno));
        }
        if (i == files.size() / 2)
        {
            hook("writing");
        }
    }
    if (::chmod(temp.c_str(), mode) != 0)
    {
        return abandon(dir + ": cannot write: " + std::strerror(errno));
    }
    if (existing && !carry(w, temp, files, worldNames, error))
    {
        return abandon(error);
    }
    hook("carried");
    std::string aside;
    if (!swap(w, temp, existing, aside))
    {
        return abandon(dir + ": cannot put the new world in place: " + std::strerror(errno) +
                       "; the folder is as it was");
    }
    hook("swapped");
    if (existing)
    {
        clearTemp(aside, w, worldNames, tell);
    }
    return true;
}
} // namespace worldcommit
