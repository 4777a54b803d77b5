#include "trackfile/CcSetup.h"
