// EXPECT_INPUT_ERROR(statement, message): the statement raises a zelmora::plan::InputError whose
// message is exactly `message`.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "plan/input_error.h"

#define EXPECT_INPUT_ERROR(statement, message)                               \
  do {                                                                       \
    std::string zelmora_caught_ = "(nothing raised)";                        \
    try {                                                                    \
      statement;                                                             \
    } catch (const ::zelmora::plan::InputError& error) {                     \
      zelmora_caught_ = error.what();                                        \
    }                                                                        \
    EXPECT_EQ(zelmora_caught_, std::string(message)) << "from: " #statement; \
  } while (false)
