// The keys overlay (F1): a box with the keys of the view now running, drawn
// by the platform over a copy of the picture on display, never into display
// memory or the system's frame buffer. A backend shows pf_overlay_Picture()
// where it would show pf_GetPicture(); while the overlay is open the next
// key closes it and does not reach the system.
#pragma once

#include "platform/pf_pc.h"

#include <string>

// Opens the overlay with the keys of the view now running, or closes it;
// either way the backend's screen must show the picture again.
void pf_overlay_Open();
void pf_overlay_Close();
bool pf_overlay_Active();
// Its lines (at most `width` characters each), for a backend that writes
// them as text.
std::string pf_overlay_Text(int width);

// What the display shows with the overlay over it when it is open; the
// picture itself otherwise.
pf_Picture pf_overlay_Picture();
