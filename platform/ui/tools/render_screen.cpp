// render_screen <screen> <out.png> [width height]: draws a registered screen
// on the offscreen platform; with no arguments lists the screens.
#include "platform/ui/Render.h"

int main(int argc, char **argv) { return ui::RenderScreenMain(argc, argv); }
