// The OpenGL 3.3 core declarations the LightWave look calls. Mesa's libGL exports every core
// entry point, so the prototypes of glext.h are linked directly instead of being looked up at run
// time; a platform whose libGL does not export them would look them up here instead.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
