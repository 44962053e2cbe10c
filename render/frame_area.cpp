#include "render/frame_area.h"

#include <GL/gl.h>

void frame_area_set(int x, int y, int width, int height, int clip) {
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
    if (clip)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}
