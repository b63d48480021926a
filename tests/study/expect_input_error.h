// EXPECT_INPUT_ERROR(statement, message): the statement raises a zelmora::StudyInputError whose
// message is exactly `message`.
#pragma once

#include "common/expect_failure.h"
#include "study/study_input_error.h"

#define EXPECT_INPUT_ERROR(statement, message) \
  EXPECT_RAISES(statement, ::zelmora::StudyInputError, message)
