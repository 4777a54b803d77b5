#include "app/Play.h"
