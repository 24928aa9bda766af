// The mouse scale build setting; compiled once per executable with its own value.
#include "quarlin/quarlin.h"

#ifndef KELMO_MOUSE_SCALE
#define KELMO_MOUSE_SCALE 8
#endif
const int MouseScale = KELMO_MOUSE_SCALE;
