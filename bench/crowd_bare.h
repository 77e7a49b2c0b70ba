// The bare OpenGL yardstick of bench_crowd (crowd_bare.cpp).
#pragma once

// Draws the crowded field's fill for the given seconds at 60 Hz and prints its frame figures.
int runBare(double seconds);
