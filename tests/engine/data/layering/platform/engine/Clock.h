#pragma once
#include "menus/Menu.h"
