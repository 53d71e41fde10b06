#pragma once
// A lower area reaching up: the check must refuse this include.
#include "qel/high/High.h"
