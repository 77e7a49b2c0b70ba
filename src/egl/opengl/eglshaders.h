// The OpenGL back end's shaders: one program for each way a model is coloured.
#pragma once

#include <epoxy/gl.h>

// The vertex attributes' locations, shared by the shaders and the vertex arrays that feed them.
inline constexpr GLuint POSITION_ATTRIBUTE = 0;
inline constexpr GLuint COLOR_ATTRIBUTE = 1;
inline constexpr GLuint ADRESS_ATTRIBUTE = 2;
inline constexpr GLuint VIEW_ATTRIBUTE = 3;  // and the three after it

// Compiles and links the program for flat or smooth colours, with or without a texture, and with
// the view transform as the uniform uView or, batched, in each vertex. Its other uniforms are
// uProjection, uHalfPixel and, textured, the sampler uTexture. A shader that does not compile or
// a program that does not link fails with an "Error".
GLuint makeShaderProgram(bool flat, bool textured, bool batched);
