#include "trackfile/PitStrategy.h"
