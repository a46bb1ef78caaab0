#ifndef BRINDLE_TESTS_READ_LINE_STEPS_H
#define BRINDLE_TESTS_READ_LINE_STEPS_H

// Checks a sequence of File::readLine calls: each step is the line one call
// must deliver and what eof() must say after it.
//
//   expectLines(file, {{"ab", false}, {"cd", true}, {"", true}});

#include <brindle/File.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct Step {
  std::string line;
  bool eof;
};

inline void expectLines(brindle::File &file, const std::vector<Step> &steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("readLine call " + std::to_string(i));
    EXPECT_EQ(file.readLine(), static_cast<int>(steps[i].line.size()));
    // Long lines are shown cut short when they differ.
    EXPECT_TRUE(file.asString() == steps[i].line)
        << file.asString().substr(0, 80);
    EXPECT_EQ(file.eof(), steps[i].eof);
  }
}

#endif
