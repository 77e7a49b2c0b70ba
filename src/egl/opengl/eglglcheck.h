// OpenGL's error flag as the OpenGL back end's failure report, for every file of that back end.
#pragma once

// Fails with "WHAT failed with OpenGL error 0xNNNN." when OpenGL has recorded an error.
void checkGL(const char* what);
