// EXPECT_INPUT_ERROR(statement, message): the statement raises a zelmora::StudyInputError
// whose message is exactly `message`.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "study/study_input_error.h"

#define EXPECT_INPUT_ERROR(statement, message)                               \
  do {                                                                       \
    std::string zelmora_caught_ = "(nothing raised)";                        \
    try {                                                                    \
      statement;                                                             \
    } catch (const ::zelmora::StudyInputError& error) {                      \
      zelmora_caught_ = error.what();                                        \
    }                                                                        \
    EXPECT_EQ(zelmora_caught_, std::string(message)) << "from: " #statement; \
  } while (false)
