#include "Brain.h"
#include "Mover.h"
