// Key probe for the terminal test: opens the terminal backend in mode 13h,
// reads keys until 'q' or four ESCs in a row (what every read gives once the
// terminal has been asked to stop), and writes the codes to the file named
// by its argument, one line, separated by spaces.

#include "platform/pf_pc.h"
#include "platform/pf_term.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: terminal_probe OUTFILE\n");
        return 2;
    }
    std::string error;
    if (!pf_term_Open(error))
    {
        std::fprintf(stderr, "terminal_probe: %s\n", error.c_str());
        return 1;
    }
    pf_SetMode(PF_MODE_13H);
    std::string codes;
    int escs = 0;
    for (int n = 0; n < 1000 && escs < 4; n++)
    {
        int k = pf_ReadKey();
        codes += (codes.empty() ? "" : " ") + std::to_string(k);
        escs = k == PF_KEY_ESC ? escs + 1 : 0;
        if (k == 'q')
        {
            break;
        }
    }
    pf_SetMode(PF_MODE_TEXT);
    pf_term_Close();
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f)
    {
        return 1;
    }
    std::fprintf(f, "%s\n", codes.c_str());
    std::fclose(f);
    std::printf("probe done\n");
    return 0;
}
