#pragma once
#include "qel/low/Low.h"
