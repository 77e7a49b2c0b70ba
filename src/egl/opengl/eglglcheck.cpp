/*
 * Reads one pending OpenGL error, which glGetError also clears, and fails with the step's name and
 * hexadecimal code.
 */
#include "eglglcheck.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "dbg/dbg.h"

DBG_SOURCE("eglopengl");

void checkGL(const char* what) {
  const GLenum error = glGetError();
  if (GL_NO_ERROR != error) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(error));
    DBG_FAIL_TEXT(std::string(what) + " failed with OpenGL error " + code + ".");
  }
}
