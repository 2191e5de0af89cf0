#pragma once
// NoServer: a test fixture in which no sound server can be reached. The
// sound context is dropped and PULSE_SERVER points at a socket that does not
// exist; both are put back afterwards.
#include "audio/PulseContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zant::test {

class NoServer : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* s = std::getenv("PULSE_SERVER");
    had_ = s != nullptr;
    if (had_) saved_ = s;
    sound::PulseContext::instance().disconnect();
    setenv("PULSE_SERVER", "unix:/nonexistent/zant-no-server", 1);
  }
  void TearDown() override {
    if (had_)
      setenv("PULSE_SERVER", saved_.c_str(), 1);
    else
      unsetenv("PULSE_SERVER");
    sound::PulseContext::instance().disconnect();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

}  // namespace zant::test
