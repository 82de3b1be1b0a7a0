// The template backend: every hook of the backend contract (pf_backend.h)
// filled in with the least it must do. It shows nothing and its keys are a
// fixed string; copy it to start a new backend.
#pragma once

// Makes the template the current backend; its keys are `keys` (kept, not
// copied), then ESC for ever.
void pf_template_Open(const char* keys);
// How often the picture was put on screen, and the last one's first index.
long pf_template_Shown();
int pf_template_FirstPixel();
