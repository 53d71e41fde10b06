#pragma once
// The engine must not include Qt: the check must refuse this include.
#include <QString>
