// The backend contract on the template backend (platform/pf_template.cpp): the
// layer calls show() only in mode 13h and only for a picture that changed,
// and a backend's keys reach the system through pf_ReadKey, ESC once they end.
// A change to the seam that breaks the template breaks every new backend.

#include "platform/pf_pc.h"
#include "platform/pf_template.h"

#include <gtest/gtest.h>

TEST(Backend, TemplateFillsInTheContract)
{
    pf_template_Open("ab");
    pf_SetMode(PF_MODE_TEXT);
    EXPECT_EQ(pf_ReadKey(), 'a');
    EXPECT_EQ(pf_template_Shown(), 0) << "nothing is presented in text mode";

    pf_SetMode(PF_MODE_13H);
    pf_vram[0] = 7;
    EXPECT_EQ(pf_ReadKey(), 'b');
    EXPECT_EQ(pf_template_Shown(), 1);
    EXPECT_EQ(pf_template_FirstPixel(), 7);

    EXPECT_EQ(pf_ReadKey(), PF_KEY_ESC);
    EXPECT_EQ(pf_ReadKey(), PF_KEY_ESC);
    EXPECT_EQ(pf_template_Shown(), 1) << "an unchanged picture is not presented again";

    pf_MarkChanged();
    pf_ReadKey();
    EXPECT_EQ(pf_template_Shown(), 2) << "a marked screen gets the picture again";
    pf_SetBackend(nullptr);
}
