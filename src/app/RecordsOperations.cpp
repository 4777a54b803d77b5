#include "app/RecordsOperations.h"
