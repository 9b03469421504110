// The blit kernels for the baseline instruction set.
#include <cstdint>
#include <cstring>
#include <utility>

#include "qblit_loops.h"
