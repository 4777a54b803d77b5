#include "season/Calendar.h"
