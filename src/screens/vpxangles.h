// The front end's angles. Its animations (the intro's particles, the hall of fame's stars) are
// defined with pi rounded to ten significant digits, and twice that: their random draws and
// wrap-arounds use exactly these values, so the same seed gives the same screens.
// Internal to the screens.
#pragma once

inline constexpr double PI = 3.141592654;
inline constexpr double TWO_PI = 6.283185308;
