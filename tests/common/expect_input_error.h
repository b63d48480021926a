// EXPECT_INPUT_ERROR(statement, message): the statement raises a zelmora::InputError whose
// message is exactly `message`.
#pragma once

#include "common/expect_failure.h"
#include "support/input_error.h"

#define EXPECT_INPUT_ERROR(statement, message) \
  EXPECT_RAISES(statement, ::zelmora::InputError, message)
