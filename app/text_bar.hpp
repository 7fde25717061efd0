// The 40-character bar of "#" and "-" shown on the console and in the list.
#pragma once

#include <string>

inline constexpr int kTextBarWidth = 40;  // characters

// Number of "#" for watts on a bar whose full length stands for scale watts.
int text_bar_fill(double watts, double scale);

std::string text_bar(double watts, double scale);
