// The keys of each view in one table: the F1 overlay, --help, the manual
// page and the browser page's legend are all made from it, so none of them
// can tell another story than the others. Also which view is running, which
// the dispatcher tells the platform so that the overlay and the bindings
// can fit it.
#pragma once

#include <string>

// The views, numbered as the dispatcher's task codes.
constexpr int PF_VIEW_FIRSTPERSON = 1;
constexpr int PF_VIEW_MAP = 2;
constexpr int PF_VIEW_SECTOR = 4;

struct pf_KeyDoc
{
    int view;         // PF_VIEW_...
    const char* keys; // the key(s) as a person names them: "Up", "W or w"
    const char* code; // what the system reads, in the key script notation
    const char* what; // what it does, short enough for the overlay
};

// Every row of the table, ended by a row whose `keys` is null.
extern const pf_KeyDoc pf_keytable[];

// The dispatcher's task code of the task now running (the sprite task,
// which only redraws the map, counts as the map view).
void pf_keys_SetView(int task);
int pf_keys_View();
// The name of a view: "first-person view", "map view", "sector viewer".
const char* pf_keys_ViewName(int view);

// The platform's own keys in a window or a terminal, as "KEYS  what" lines.
extern const pf_KeyDoc pf_windowkeys[];

// The table as the --help text shows it: a heading per view, then one
// line a key, laid out as the options are.
std::string pf_keys_HelpText();
// The table as JSON for the browser page: an array of {"view", "keys",
// "code", "what"}.
std::string pf_keys_Json();
// The keys of `view` as the lines of the F1 overlay, at most `width`
// characters each: a title, a line a key, the bindings in force and how to
// close it.
std::string pf_keys_OverlayText(int view, int width);
