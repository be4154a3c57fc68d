#pragma once
#include "../timeline/Event.h"
