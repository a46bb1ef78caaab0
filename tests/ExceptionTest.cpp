/*
 * Checks that constructing an Exception fills its fields and at once logs one line, which a
 * listener created beforehand captures. The error number comes from the argument, or from errno
 * when that is omitted or -1. Copying must work, too.
 */
#include <brindle/Exception.h>
#include "CapturingListener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <type_traits>

using brindle::Exception;

static_assert(std::is_copy_constructible_v<Exception>);
static_assert(std::is_copy_assignable_v<Exception>);
// Fails once a virtual function, even just a destructor, is added or inherited, as from
// std::exception.
static_assert(!std::is_polymorphic_v<Exception>);

TEST(Exception, RecordsFieldsAndLogsTextThenLocation) {
  CapturingListener listener;
  Exception e("abc", "f", 7, 13);
  EXPECT_EQ(e.className, "");
  EXPECT_EQ(e.text, "abc");
  EXPECT_EQ(e.file, "f");
  EXPECT_EQ(e.line, 7);
  EXPECT_EQ(e.errorNumber, 13);
  // Logged while being constructed, whether or not it is ever thrown.
  ASSERT_EQ(listener.lines.size(), 1u);
  EXPECT_EQ(afterPrefix(listener.lines[0]), "[EXCEPT]: abc(f:7)\n");
}

TEST(Exception, EmptyTextLogsTheLocationAlone) {
  CapturingListener listener;
  // Constructing it writes the line under test.
  // cppcheck-suppress unreadVariable
  Exception e("", "f", 1, 0);
  ASSERT_EQ(listener.lines.size(), 1u);
  EXPECT_EQ(afterPrefix(listener.lines[0]), "[EXCEPT]: (f:1)\n");
}

TEST(Exception, DefaultLocationIsTheConstructorsDeclaration) {
  Exception first("one");
  Exception second("two");
  // Not the caller's line: both take the header's.
  EXPECT_EQ(first.line, second.line);
  EXPECT_GT(first.line, 0);
  const std::string header = "Exception.h";
  ASSERT_GE(first.file.size(), header.size());
  // Only the path's end is compared, since what precedes it depends on the include directories.
  EXPECT_EQ(first.file.substr(first.file.size() - header.size()), header);
}

TEST(Exception, ErrorNumberFromArgumentOrErrno) {
  // errno is set anew before each construction because library calls in between may change it.
  errno = EACCES;
  EXPECT_EQ(Exception("default").errorNumber, EACCES);
  errno = ENOENT;
  EXPECT_EQ(Exception("minus one", "f", 1, -1).errorNumber, ENOENT);
  errno = ENOENT;
  // Falling back to errno here would give ENOENT.
  EXPECT_EQ(Exception("zero", "f", 1, 0).errorNumber, 0); // 0 is no request
  errno = ENOENT;
  EXPECT_EQ(Exception("given", "f", 1, EPERM).errorNumber, EPERM);
}
