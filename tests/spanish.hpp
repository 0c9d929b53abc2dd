// The Spanish words of an error, as the window shows them and as the tests
// write the documented messages (Windows-1252).
#pragma once

#include <exception>
#include <string>

#include "platform/cp1252.hpp"
#include "tests/testutil.hpp"
#include "texts/catalogue.hpp"
#include "texts/messages.hpp"

namespace borx::test {

inline std::string Spanish(const std::exception& e) {
  if (const auto* err = dynamic_cast<const Error*>(&e))
    return Utf8ToCp1252(ErrorWords(*err, Language::Spanish));
  return e.what();
}

}  // namespace borx::test

// As EXPECT_THROW_MSG, with the error's Spanish words.
#define EXPECT_THROW_SPANISH(stmt, kind, msg)                                  \
  do {                                                                         \
    try {                                                                      \
      stmt;                                                                    \
      ADD_FAILURE() << "no " #kind " thrown by " #stmt;                        \
    } catch (const kind& e_) {                                                 \
      EXPECT_EQ(::borx::test::Spanish(e_), std::string(msg)) << "from " #stmt; \
    } catch (const std::exception& e_) {                                       \
      ADD_FAILURE() << "wrong error kind from " #stmt ": " << e_.what();       \
    }                                                                          \
  } while (0)
