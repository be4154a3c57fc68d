#pragma once
#include "app/replay/Page.h"
