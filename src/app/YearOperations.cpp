#include "app/YearOperations.h"
