#pragma once
// Every sequence extension: adding, inserting, reordering and filtering; set operations by key;
// change comparison; extremes, deviation and sequence equality; asynchronous iteration.
#include "utility/collections/AsyncIteration.h"
#include "utility/collections/ChangeComparison.h"
#include "utility/collections/Extremes.h"
#include "utility/collections/SequenceExtensions.h"
#include "utility/collections/SetOperations.h"
