/*
 * Swaps descriptor 2 for a temporary file while the object lives, then puts the saved one back.
 */
#include "tests/sound/stderr_capture.h"

#include <unistd.h>

namespace morvesta::testing {

StderrCapture::StderrCapture() : file_(std::tmpfile()), saved_(dup(2)) {
  std::fflush(stderr);
  dup2(fileno(file_), 2);
}

StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  dup2(saved_, 2);
  close(saved_);
  std::fclose(file_);
}

std::string StderrCapture::Text() {
  std::fflush(stderr);
  std::string text;
  const long end = std::ftell(file_);
  std::rewind(file_);
  text.resize(static_cast<std::size_t>(end));
  text.resize(std::fread(text.data(), 1, text.size(), file_));
  // Descriptor 2 shares this file's offset, so without this later output would overwrite captured
  // text.
  std::fseek(file_, 0, SEEK_END);
  return text;
}

}  // namespace morvesta::testing
