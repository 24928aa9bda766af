#pragma once
// Constants of the library's installation: the graphics driver and mode, the font file and its
// glyph size, and the key legend of the start-up picture.
#include <string>

inline const std::string GrDriver = "bgi256";
constexpr int GrMode = 4;
inline const std::string filename = "cours16.fnt";
constexpr int XSizeIntroFont = 7;   // highest column index of a glyph cell
constexpr int YSizeIntroFont = 15;  // highest row index of a glyph cell

// Draws the key legend (seven lines naming the shift-flag bits) at GetMaxX-310, GetMaxY-100 ...
void SpecialKeyInfo();
