#pragma once
#include "app/play/Run.h"
#include "combat/Hit.h"
