#pragma once
// A folder without a DEPS line: the check must refuse it.
#include "Low.h"
