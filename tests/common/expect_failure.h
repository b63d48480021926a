// EXPECT_RAISES(statement, Type, message): the statement raises an exception of Type whose
// message is exactly `message`. EXPECT_FAILURE(statement, message): the same for a
// zelmora::Failure. The statement's value, if any, is dropped.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/failure.h"

#define EXPECT_RAISES(statement, Type, message)                              \
  do {                                                                       \
    std::string zelmora_caught_ = "(nothing raised)";                        \
    try {                                                                    \
      static_cast<void>(statement);                                          \
    } catch (const Type& raised) {                                           \
      zelmora_caught_ = raised.what();                                       \
    }                                                                        \
    EXPECT_EQ(zelmora_caught_, std::string(message)) << "from: " #statement; \
  } while (false)

#define EXPECT_FAILURE(statement, message) EXPECT_RAISES(statement, ::zelmora::Failure, message)
