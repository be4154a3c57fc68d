#pragma once
#include "missions/Brief.h"
