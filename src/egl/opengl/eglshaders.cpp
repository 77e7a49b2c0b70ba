// The shaders' sources and their compilation.
//
// One program for each way a model is coloured: flat or smooth, with or without a texture. The
// rasteriser then runs only the arithmetic the model needs for every pixel, where one program
// for all would carry both sides of each choice. A batch (eglbatch) carries the view transform in
// each vertex instead of a uniform. FLAT, TEXTURED and BATCHED are defined before the body.
#include "eglshaders.h"

#include <string>

#include "dbg/dbg.h"

DBG_SOURCE("eglopengl");

namespace {

const char* const VERTEX_SHADER = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aAdress;
#if BATCHED
layout(location = 3) in mat4 aView;
#define VIEW aView
#else
uniform mat4 uView;
#define VIEW uView
#endif
uniform mat4 uProjection;
uniform vec2 uHalfPixel;
#if FLAT
flat out vec4 vColor;
#else
out vec4 vColor;
#endif
#if TEXTURED
out vec2 vAdress;
#endif
void main() {
  // The matrices are stored for row vectors, which GLSL reads as their transposes, so
  // M * v here is v * M there.
  vec4 p = uProjection * (VIEW * vec4(aPosition, 1.0));
  // Drawn top row first, so that window coordinates are picture coordinates (y down) and the
  // rasteriser's edge rule includes the same edges; present turns the picture upright again.
  p.y = -p.y;
  p.xy += uHalfPixel * p.w;
  p.z = 2.0 * p.z - p.w;
  gl_Position = p;
  gl_PointSize = 1.0;
  vColor = aColor;
#if TEXTURED
  vAdress = aAdress;
#endif
}
)";

const char* const FRAGMENT_SHADER = R"(
#if FLAT
flat in vec4 vColor;
#else
in vec4 vColor;
#endif
#if TEXTURED
in vec2 vAdress;
uniform sampler2D uTexture;
#endif
out vec4 fragColor;
void main() {
#if TEXTURED
  fragColor = vColor * texture(uTexture, vAdress);
#else
  fragColor = vColor;
#endif
}
)";

GLuint compileShader(GLenum kind, bool flat, bool textured, bool batched, const char* body) {
  const std::string header = std::string("#version 330 core\n#define FLAT ") + (flat ? "1" : "0") +
                             "\n#define TEXTURED " + (textured ? "1" : "0") + "\n#define BATCHED " +
                             (batched ? "1" : "0") + "\n";
  const char* sources[] = {header.c_str(), body};
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (GL_TRUE != compiled) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    DBG_FAIL_TEXT(std::string("Shader compilation failed: ") + log);
  }
  return shader;
}

}  // namespace

GLuint makeShaderProgram(bool flat, bool textured, bool batched) {
  const GLuint vertexShader = compileShader(GL_VERTEX_SHADER, flat, textured, batched, VERTEX_SHADER);
  const GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, flat, textured, batched, FRAGMENT_SHADER);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  glLinkProgram(program);
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (GL_TRUE != linked) DBG_FAIL_TEXT("Shader program link failed.");
  return program;
}
