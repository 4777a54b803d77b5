#include "app/CcSetupOperations.h"
