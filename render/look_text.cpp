#include "render/look_text.h"

void look_text_open(int) {}
void look_text_close(void) {}
void look_text_begin(int, int) {}
void look_text_draw(int, int, const char*) {}
