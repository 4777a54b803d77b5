#include "gp2exe/SeasonYear.h"
