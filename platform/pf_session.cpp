// The recorder and the timedemo clock, both fed by pf_ReadKey's tap.

#include "platform/pf_session.h"

#include "platform/pf_file.h"
#include "platform/pf_keyscript.h"
#include "platform/pf_pc.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
constexpr int LINE = 72; // the recording breaks its lines near this column

std::FILE* record = nullptr;
std::string recordpath;
bool recordfailed = false;
bool prefix = false; // the last code read was the 0 of an extended key
int column = 0;

bool timing = false;
std::string timedbackend;
void (*timedsize)(int& w, int& h) = nullptr;
long presents = 0; // pf_Presents() when the clock started
std::chrono::steady_clock::time_point start;

void cannotwrite()
{
    std::fprintf(stderr, "tilecast: %s: cannot write: %s\n", recordpath.c_str(),
                 std::strerror(errno));
    recordfailed = true;
}

void put(const std::string& text)
{
    if (!record)
    {
        return;
    }
    bool ok = std::fputs(text.c_str(), record) >= 0;
    column += static_cast<int>(text.size());
    if (ok && column >= LINE)
    {
        ok = std::fputc('\n', record) != EOF;
        column = 0;
    }
    if (!ok || std::fflush(record) != 0)
    {
        // Said once; the run goes on unrecorded.
        cannotwrite();
        std::fclose(record);
        record = nullptr;
    }
}

void tap(int code)
{
    const bool scancode = prefix;
    prefix = code == 0 && !scancode;
    if (timing && !prefix)
    {
        // The picture drawn for this key is presented even where it looks
        // like the one before: the timedemo shows every picture it draws.
        // The scan code of an extended key follows its 0 with no picture
        // between them.
        pf_MarkChanged();
    }
    if (scancode)
    {
        // The scan code completes the extended key: written as one, by name.
        put(pf_KeyScriptText(code, true));
    }
    else if (!prefix)
    {
        put(pf_KeyScriptText(code, false));
    }
}
} // namespace

bool pf_session_Record(const std::string& path, std::string& error, bool exclusive)
{
    const int fd = pf_CreateFile(path.c_str(), exclusive);
    record = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (!record)
    {
        if (fd >= 0)
        {
            error = path + ": " + std::strerror(errno);
            ::close(fd);
        }
        else
        {
            error = path + ": " + pf_OpenFailure();
        }
        return false;
    }
    recordpath = path;
    recordfailed = false;
    prefix = false;
    column = 0;
    pf_SetKeyTap(tap);
    return true;
}

void pf_session_Timedemo(const std::string& backend, void (*size)(int& w, int& h))
{
    timing = true;
    timedbackend = backend;
    timedsize = size;
    presents = pf_Presents();
    prefix = false;
    pf_SetKeyTap(tap);
    start = std::chrono::steady_clock::now();
}

void pf_session_End()
{
    if (timing)
    {
        timing = false;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int w = PF_SCREENWIDTH, h = PF_SCREENHEIGHT;
        if (timedsize)
        {
            timedsize(w, h);
        }
        const long frames = pf_Presents() - presents;
        std::fprintf(stderr, "tilecast: timedemo: %ld frames in %.3f s, %.1f fps, %s %dx%d\n",
                     frames, seconds, seconds > 0 ? frames / seconds : 0.0, timedbackend.c_str(), w,
                     h);
    }
    if (record)
    {
        if (prefix)
        {
            put("{#0}");
        }
        if (record)
        {
            const bool ended = column == 0 || std::fputc('\n', record) != EOF;
            if (std::fclose(record) != 0 || !ended)
            {
                cannotwrite();
            }
            record = nullptr;
        }
    }
    pf_SetKeyTap(nullptr);
}

bool pf_session_RecordFailed()
{
    return recordfailed;
}
