// An include of the render layer: compiled as a file of that layer it builds, as one of the
// records layer below it the build refuses it.
#include "render/table.h"
