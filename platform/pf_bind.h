// Bindings: which code the system reads for a key pressed in the window or
// the terminal, for a gamepad button, and what the mouse does. Everything
// here happens before the system reads a code, so key scripts, recordings
// and timedemos hold the codes it read and replay the same without any
// binding. Keys and codes are written in the key script notation: `w`,
// `{up}`, `{esc}`, `{#N}`; a keystroke is a code, or PF_EXTENDED + the scan
// code of an extended key (platform/pf_pc.h).
#pragma once

#include <string>
#include <string_view>

// Back to the defaults: keymap default, no bindings, the default gamepad
// buttons, mouse off with its default step, gamepad on.
void pf_bind_Reset();

// `default` (every key gives its own code) or `wasd` (w a s d give the
// arrows' codes; W and S, with Shift, still give W and S). Bindings made
// with pf_bind_Key stay in force over the new keymap.
bool pf_bind_Keymap(std::string_view name, std::string& error);
const char* pf_bind_KeymapName();
// `bind = KEY CODE`: the key KEY gives CODE. Refused (false, the reason in
// `error`) when either is not one key, when no key of a keyboard gives KEY,
// for F1 (it shows the keys), and when it would leave no key giving ESC.
bool pf_bind_Key(std::string_view key, std::string_view code, std::string& error);
// `pad_bind = BUTTON CODE`, BUTTON one of pf_padbuttons.
bool pf_bind_Pad(std::string_view button, std::string_view code, std::string& error);

// The gamepad buttons by name, in the order of SDL's game controller
// buttons (a b x y back guide start leftstick rightstick leftshoulder
// rightshoulder dpup dpdown dpleft dpright misc1 paddle1..4 touchpad).
constexpr int PF_PAD_BUTTONS = 21;
extern const char* const pf_padbuttons[PF_PAD_BUTTONS];

// The code a keystroke of the keyboard gives under the bindings.
int pf_bind_Keyboard(int keystroke);
// The keystroke of gamepad button `button`, or -1 when it gives nothing.
int pf_bind_PadButton(int button);
// What the view now running reads for `keystroke`: in the sector viewer
// the arrows give its 8, 2, 4 and 6; everything else is left as it is.
int pf_bind_ForView(int keystroke);
// True for the key that shows the keys (F1) instead of reaching the system.
bool pf_bind_IsHelp(int keystroke);

// The mouse: off by default; on, horizontal motion gives a left or right
// turn per `step` pixels and the wheel steps forward and back.
constexpr int PF_MOUSE_STEP = 40;
void pf_bind_SetMouse(bool on);
bool pf_bind_Mouse();
bool pf_bind_SetMouseStep(int step, std::string& error);
int pf_bind_MouseStep();
// Gamepads: on by default, hot-plugged.
void pf_bind_SetGamepad(bool on);
bool pf_bind_Gamepad();

// The bindings in force that differ from the default, one line each, for
// the keys overlay (empty with the defaults).
std::string pf_bind_Summary();
// The bindings as config lines: the `bind` lines and the `pad_bind` lines
// in force, in the order they were made.
std::string pf_bind_KeyLines();
std::string pf_bind_PadLines();
