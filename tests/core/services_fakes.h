#pragma once
// Kept for the tests that include it by this name.
#include "support_fakes.h"
