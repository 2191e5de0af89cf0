// Without a sound server the tone output cannot open: the console still
// runs its handlers, fills and writes nothing, and crashes nowhere.
#include "audio/DeviceError.h"
#include "audio/PulseContext.h"
#include "console/Unit4.h"
#include "controls/FreeButton.h"
#include "controls/ILSegmentText.h"
#include "support/NoServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zant {
namespace {

using test::NoServer;

TEST_F(NoServer, HandlersRunWithoutSound) {
  TForm1 form;
  testing::internal::CaptureStderr();
  form.FormCreate();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(form.audio.blocksReady());
  EXPECT_NE(err.find("Connection refused"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  for (int mode : {0, 1, 2}) {
    form.SelectMode(mode);
    EXPECT_NO_THROW(form.FreeButton1Click(form.FreeButton(5))) << mode;
    EXPECT_NO_THROW(form.FreeButton33Click(form.FreeButton(33))) << mode;
    EXPECT_NO_THROW(form.FreeButton31Click(form.FreeButton(31))) << mode;
    // The pilot output opens (mode 0), or reopens once mode 0 has been used,
    // and reports that it cannot.
    EXPECT_THROW(form.FreeButton40Click(form.FreeButton(40)), DeviceError) << mode;
    EXPECT_NO_THROW(form.FreeButton41Click(form.FreeButton(41))) << mode;
  }
  EXPECT_EQ(form.ILSegmentText1->Text(), "PRM-2295/2227");
  form.FreeButton1Click(form.FreeButton(5));
  EXPECT_EQ(form.ILSegmentText1->Text(), " 5 1547/1411");
  form.FormDestroy();
}

}  // namespace
}  // namespace zant
