#include "season/Gp2Lap.h"
