#pragma once
#include "app/play/Run.h"
