// Catches everything written to stderr (file descriptor 2, so libraries'
// output too) for one scope, to count the lines the program wrote.
#pragma once

#include <cstdio>
#include <string>

namespace morvesta::testing {

class StderrCapture {
 public:
  StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture();

  // What was written so far.
  std::string Text();

 private:
  std::FILE* file_;
  int saved_;
};

}  // namespace morvesta::testing
