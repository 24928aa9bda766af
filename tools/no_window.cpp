// For programs that open no window (kelmo-export): the window host stands for the headless one,
// so that the window's libraries (SDL and all it loads) are neither linked nor loaded at start.
#include "platform/machine.h"

extern const Host kSdlHost;
const Host kSdlHost = kHeadlessHost;
