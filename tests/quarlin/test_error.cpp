// The exit-code texts, at the edges of every group.
#include <gtest/gtest.h>

#include "quarlin/error.h"

TEST(ErrMsg, GroupEdgesAndFallbacks) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "Your program correct halted"},
      {1, "DOS error: Invalid function number"},
      {2, "DOS error: File not found"},
      {7, "DOS error: unknown #   7"},
      {18, "DOS error: No more files"},
      {19, "DOS error: unknown #  19"},
      {79, "DOS error: unknown #  79"},
      {80, "Unknow #  80"},
      {99, "Unknow #  99"},
      {100, "I/O error: Disk read error"},
      {101, "I/O error: Disk write error. Maybe, no free space"},
      {106, "I/O error: Invalid numeric format"},
      {107, "I/O error: unknown # 107"},
      {139, "I/O error: unknown # 139"},
      {140, "Unknow # 140"},
      {149, "Unknow # 149"},
      {150, "Crytical system error: Disk is write protected"},
      {162, "Crytical system error: Hardware failure"},
      {163, "Crytical system error: unknown # 163"},
      {199, "Crytical system error: unknown # 199"},
      {200, "Fatal program error: Divizion by zero"},
      {201, "Fatal program error: Range check"},
      {210, "Fatal program error: Objects error"},
      {212, "Fatal program error: Objects error"},
      {214, "Fatal program error: Objects error"},
      {215, "Fatal program error: Arithmetic overflow"},
      {216, "Fatal program error: General protection fault"},
      {217, "Fatal program error: unknown # 217"},
      {239, "Fatal program error: unknown # 239"},
      {240, "Unknow # 240"},
      {250, "Unknow # 250"},
      {251, "Unknow # 251"},
      {252, "Unknow # 252"},
      {254, "Unknow # 254"},
      {255, "Unknow # 255"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrMsg(c.code), c.text) << c.code;
}
