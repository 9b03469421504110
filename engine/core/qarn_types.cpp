#include "qarn_types.h"
