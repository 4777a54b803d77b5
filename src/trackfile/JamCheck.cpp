#include "trackfile/JamCheck.h"
