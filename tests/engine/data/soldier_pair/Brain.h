#include "Roster.h"
