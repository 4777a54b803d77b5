#include "gamestate/Records.h"
