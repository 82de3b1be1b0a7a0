// Outputs against inputs: by file identity for what exists, by where the
// name leads for what is still to be made.

#include "host/pf_outputs.h"

#include "host/pf_file.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

constexpr int MAX_NUMBERED = 99999;

// Where writing to `name` puts the file: its folders and a symbolic link
// it is (also one to a file not made yet) followed. Empty when not known.
fs::path destination(const std::string& name)
{
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    std::error_code absent; // a name not made yet is no error here
    for (int links = 0; !ec && links < 40 && fs::is_symlink(fs::symlink_status(p, absent)); links++)
    {
        const fs::path to = fs::read_symlink(p, ec);
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    p = ec ? fs::path() : fs::weakly_canonical(p, ec);
    return ec ? fs::path() : p;
}

// "frame-NNNNN.png", a name the frames folder gets.
bool isFrameName(const std::string& name)
{
    if (name.size() != 15 || name.compare(0, 6, "frame-") != 0 || name.compare(11, 4, ".png") != 0)
    {
        return false;
    }
    for (std::size_t i = 6; i < 11; i++)
    {
        if (name[i] < '0' || name[i] > '9')
        {
            return false;
        }
    }
    return true;
}

bool isRegular(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A recording or GIF onto a regular file that exists: the first numbered
// name free (and not the other output's), with a note saying so. False
// when all are taken.
bool freeName(std::string& name, const char* what, const std::string& other,
              std::vector<std::string>& notes, std::string& error)
{
    if (!isRegular(name))
    {
        return true; // new, or a FIFO or device that is written, not replaced
    }
    for (int n = 1; n <= MAX_NUMBERED; n++)
    {
        const std::string numbered = pf_NumberedName(name, n);
        struct stat st;
        if (::lstat(numbered.c_str(), &st) != 0 &&
            (other.empty() || destination(numbered) != destination(other)))
        {
            notes.push_back(name + " exists; " + what + " goes to " + numbered +
                            " (--overwrite replaces it)");
            name = numbered;
            return true;
        }
    }
    error = name + ": exists, and so do " + pf_NumberedName(name, 1) + " to " +
            pf_NumberedName(name, MAX_NUMBERED) + "; give another name or --overwrite";
    return false;
}
} // namespace

bool pf_SameDestination(const std::string& a, const std::string& b)
{
    if (pf_SameFile(a.c_str(), b.c_str()))
    {
        return true;
    }
    const fs::path pa = destination(a);
    return !pa.empty() && pa == destination(b);
}

std::string pf_NumberedName(const std::string& file, int n)
{
    const fs::path p(file);
    char number[16];
    std::snprintf(number, sizeof number, "-%05d", n);
    const std::string stem = p.stem().string(), ext = p.extension().string();
    const std::string folder = file.substr(0, file.size() - p.filename().string().size());
    return folder + stem + number + ext;
}

bool pf_HasOutputs(const pf_Options& opt)
{
    return !opt.record.empty() || !opt.gif.empty() || !opt.frames.empty();
}

bool pf_CheckOutputs(const pf_Options& opt, const std::vector<std::string>& inputs,
                     std::string& record, std::string& gif, std::vector<std::string>& notes,
                     std::string& error)
{
    struct Output
    {
        std::string* name;
        const char* what;
    };
    const Output outputs[] = {{&record, "the recording"}, {&gif, "the GIF"}};
    long olderFrames = 0;
    for (const Output& out : outputs)
    {
        if (out.name->empty())
        {
            continue;
        }
        for (const std::string& in : inputs)
        {
            if (!in.empty() && pf_SameDestination(*out.name, in))
            {
                error = *out.name + ": is " +
                        (fs::path(*out.name).lexically_normal() == fs::path(in).lexically_normal()
                             ? "a file"
                             : in + ", a file") +
                        " this run reads; write " + out.what + " to another file";
                return false;
            }
        }
    }

    if (!opt.frames.empty())
    {
        // Every frame name the folder can get: those there already (by
        // identity, so that a link among them counts), and those an output
        // is still to be made under.
        const fs::path folder = destination(opt.frames);
        for (const std::string& in : inputs)
        {
            const fs::path from = destination(in);
            if (!in.empty() && !folder.empty() && !from.empty() && from.parent_path() == folder &&
                isFrameName(from.filename().string()))
            {
                error = in + ": a file this run reads has a frame's name in " + opt.frames +
                        "; write the frames to another folder";
                return false;
            }
        }
        std::error_code ec;
        long older = 0;
        if (fs::is_directory(folder, ec))
        {
            for (const auto& e : fs::directory_iterator(folder, ec))
            {
                const std::string name = e.path().filename().string();
                if (!isFrameName(name))
                {
                    continue;
                }
                older += isRegular(e.path().string()) ? 1 : 0;
                for (const std::string& in : inputs)
                {
                    if (!in.empty() && pf_SameFile(in.c_str(), e.path().c_str()))
                    {
                        error = (fs::path(opt.frames) / name).string() + ": is " + in +
                                ", a file this run reads; write the frames to another folder";
                        return false;
                    }
                }
                // A frame is written into the file its name leads to: a
                // link would carry the frame into a file of another name.
                struct stat st;
                if (::lstat(e.path().c_str(), &st) == 0 &&
                    (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)))
                {
                    error = (fs::path(opt.frames) / name).string() +
                            ": is a link to another file, which a frame would write over; remove "
                            "it or write the frames to another folder";
                    return false;
                }
            }
        }
        for (const Output& out : outputs)
        {
            const fs::path to = destination(*out.name);
            if (!out.name->empty() && !folder.empty() && !to.empty() &&
                to.parent_path() == folder && isFrameName(to.filename().string()))
            {
                error = *out.name + ": is a name the frames in " + opt.frames +
                        " are written under; write " + out.what + " to another file";
                return false;
            }
        }
        olderFrames = older;
    }

    if (!opt.overwrite && (!freeName(record, "the recording", gif, notes, error) ||
                           !freeName(gif, "the GIF", record, notes, error)))
    {
        return false;
    }
    if (olderFrames > 0)
    {
        notes.push_back(opt.frames + " holds " + std::to_string(olderFrames) + " frame" +
                        (olderFrames == 1 ? "" : "s") +
                        " of an earlier run; this run's frames replace those of the same numbers");
    }
    return true;
}
