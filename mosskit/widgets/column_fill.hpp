// A line drawn as one-pixel columns (more readings than pixels) filled as
// fewer, wider rectangles covering exactly the same pixels: a display fills
// a wide rectangle row by row, a one-pixel column one pixel at a time.
#pragma once

#include <vector>

#include "x11_win32/mkx.h"

// columns: one pixel wide each, left to right (x increasing). Runs of
// neighbouring columns share a middle band as one rectangle; what each
// column has above and below it stays a short column of its own, and
// neighbours of the same rows join.
std::vector<XRectangle> mk_column_rectangles(const std::vector<XRectangle>& columns);
