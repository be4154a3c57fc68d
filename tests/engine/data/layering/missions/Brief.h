#pragma once
#include "platform/engine/Clock.h"
#include "../combat/Fight.h"
