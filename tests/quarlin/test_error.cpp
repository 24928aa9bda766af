// The exit-code texts, at the edges of every group.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "quarlin/quarlin.h"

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

// Every code 0..255 against the whole table, written out here entry by entry.
TEST(ErrMsg, EveryCodeInFull) {
  const std::map<int, std::string> entries = {
      {1, "Invalid function number"},
      {2, "File not found"},
      {3, "Path not found"},
      {4, "Too many files"},
      {5, "File access denied"},
      {6, "Invalid file handle"},
      {12, "Invalid file access code"},
      {15, "Invalid drive number"},
      {16, "Cannot remove current directory"},
      {17, "Cannot rename across drivers"},
      {18, "No more files"},
      {100, "Disk read error"},
      {101, "Disk write error. Maybe, no free space"},
      {102, "File not assigned"},
      {103, "File not open"},
      {104, "File not open for input"},
      {105, "File not open for output"},
      {106, "Invalid numeric format"},
      {150, "Disk is write protected"},
      {151, "Unknown unit"},
      {152, "Drive not ready"},
      {153, "Unknown command"},
      {154, "CRC error in data"},
      {155, "Bad drive reguest structure length"},
      {156, "Disk seek error"},
      {157, "Unknown media type"},
      {158, "Sector not found"},
      {159, "Printer out of paper"},
      {160, "Device write fault"},
      {161, "Device read fault"},
      {162, "Hardware failure"},
      {200, "Divizion by zero"},
      {201, "Range check"},
      {202, "Stack overflow"},
      {203, "Heap overflow error"},
      {204, "Invalid pointer operation"},
      {205, "Floating point operation"},
      {206, "Floatiog point underflow"},
      {207, "Invalid floating point operation"},
      {208, "Overlay manager not installed"},
      {209, "Overlay file read error"},
      {210, "Objects error"},
      {211, "Objects error"},
      {212, "Objects error"},
      {213, "Objects error"},
      {214, "Objects error"},
      {215, "Arithmetic overflow"},
      {216, "General protection fault"},
  };
  for (int n = 0; n <= 255; ++n) {
    char num[8];
    std::snprintf(num, sizeof num, "%3d", n);
    const char* group = n >= 1 && n <= 79     ? "DOS error: "
                        : n >= 100 && n <= 139 ? "I/O error: "
                        : n >= 150 && n <= 199 ? "Crytical system error: "
                        : n >= 200 && n <= 239 ? "Fatal program error: "
                                               : nullptr;
    std::string want;
    if (n == 0) {
      want = "Your program correct halted";
    } else if (group == nullptr) {
      want = std::string("Unknow # ") + num;
    } else {
      const auto e = entries.find(n);
      want = std::string(group) + (e != entries.end() ? e->second : std::string("unknown # ") + num);
    }
    EXPECT_EQ(ErrMsg(static_cast<uint8_t>(n)), want) << n;
  }
}
