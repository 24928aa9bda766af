// Which programs carry the window host: kelmo links it and has it as its window host (so a
// display or KELMO_HOST=sdl chooses it); kelmo-export opens no window and neither links SDL nor
// holds the window host's code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/machine.h"

namespace {

std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(WindowHost, OnlyTheProgramsWithWindowsCarryIt) {
  if (std::system("command -v readelf >/dev/null && command -v nm >/dev/null") != 0)
    GTEST_SKIP() << "readelf and nm are not installed (apt-get install binutils)";
  const std::string bin = std::string(KELMO_BINARY_DIR) + "/bin/";
  const std::string exportNeeds = Output("readelf -d '" + bin + "kelmo-export' 2>&1");
  ASSERT_NE(exportNeeds.find("NEEDED"), std::string::npos) << exportNeeds;
  EXPECT_EQ(exportNeeds.find("libSDL"), std::string::npos) << exportNeeds;
  EXPECT_EQ(Output("nm -C '" + bin + "kelmo-export' 2>&1").find("kSdlHost"), std::string::npos);
  EXPECT_NE(Output("readelf -d '" + bin + "kelmo' 2>&1").find("libSDL2"), std::string::npos);
  // This test program links the window library: it registered itself.
  EXPECT_EQ(WindowHost(), &kSdlHost);
}

}  // namespace
