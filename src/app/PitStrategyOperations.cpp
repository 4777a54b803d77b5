#include "app/PitStrategyOperations.h"
