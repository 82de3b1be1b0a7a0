// Opening regular files for reading without ever blocking: the path is looked
// at first, then opened non-blocking and looked at again through the open
// descriptor (the name may have been replaced in between), and only then does
// the stream go back to blocking reads. Files to write are opened
// non-blocking too, so that a FIFO without a reader is refused at once.

#include "host/pf_file.h"
#include "host/pf_say.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
char failure[96];

std::FILE* fail(const char* why)
{
    std::snprintf(failure, sizeof failure, "%s", why);
    return nullptr;
}

std::FILE* failerrno(int err)
{
    std::snprintf(failure, sizeof failure, "cannot open: %s", std::strerror(err));
    return nullptr;
}

// Null when `st` is a regular file, else the failure it makes.
std::FILE* notregular(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
    {
        return failerrno(EISDIR);
    }
    return fail("not a regular file");
}

// Reads and writes through `fd` block again, as a file's usually do.
bool blocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}
} // namespace

std::FILE* pf_OpenFile(const char* path, const char* mode)
{
    struct stat st;
    if (::stat(path, &st) != 0)
    {
        return failerrno(errno);
    }
    if (!S_ISREG(st.st_mode))
    {
        return notregular(st);
    }
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        return failerrno(errno);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !blocking(fd))
    {
        const int err = errno;
        const bool regular = S_ISREG(st.st_mode);
        ::close(fd);
        return regular ? failerrno(err) : notregular(st);
    }
    std::FILE* f = ::fdopen(fd, mode);
    if (!f)
    {
        const int err = errno;
        ::close(fd);
        return failerrno(err);
    }
    return f;
}

int pf_WriteAll(int fd, const void* bytes, std::size_t n)
{
    const char* p = static_cast<const char*>(bytes);
    while (n > 0)
    {
        const ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR)
        {
            continue;
        }
        if (done <= 0)
        {
            return done < 0 ? errno : ENOSPC;
        }
        p += done;
        n -= static_cast<std::size_t>(done);
    }
    return 0;
}

int pf_CreateFile(const char* path, bool exclusive, unsigned perms)
{
    const int fd = ::open(path,
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                              (exclusive ? O_EXCL : 0),
                          static_cast<mode_t>(perms));
    if (fd < 0)
    {
        const int err = errno;
        struct stat st;
        if (err == ENXIO && ::stat(path, &st) == 0 && S_ISFIFO(st.st_mode))
        {
            fail("a FIFO that nothing reads from");
        }
        else
        {
            fail(std::strerror(err));
        }
        return -1;
    }
    if (!blocking(fd))
    {
        fail(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

int pf_FinishOutput(const char* program)
{
    // A text longer than the stream's buffer has met its fault already,
    // while it was written: the reason is what errno said then.
    int err = std::ferror(stdout) ? errno : 0;
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
    {
        return 0;
    }
    err = errno != 0 ? errno : err;
    pf_SayAs(program, "cannot write to standard output: %s", std::strerror(err != 0 ? err : EIO));
    return 1;
}

const char* pf_OpenFailure()
{
    return failure;
}

bool pf_SameFile(const char* a, const char* b)
{
    struct stat sa, sb;
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

namespace
{
std::string aliasname, aliaspath;
}

void pf_SetFileAlias(const char* name, const std::string& path)
{
    aliasname = name;
    aliaspath = path;
}

const char* pf_FileAlias(const char* name)
{
    return !aliasname.empty() && aliasname == name ? aliaspath.c_str() : name;
}
