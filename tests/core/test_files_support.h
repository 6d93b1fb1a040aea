#pragma once
// A scratch folder per test and a player whose data and content folders live in it.
#include "tests/support/Scratch.h"

