// Where a renderer writes the document it makes: a string or a file.
#pragma once
#include <stddef.h>
#include <stdio.h>

#include <string>

namespace hf::host {

class TextOutput {
 public:
  virtual ~TextOutput() = default;
  virtual void Write(const char *data, size_t size) = 0;
};

class StringOutput final : public TextOutput {
 public:
  // Appends to what the string already holds; the string stays the caller's and must outlive this
  // object.
  explicit StringOutput(std::string *s) : s_(s) {}
  void Write(const char *data, size_t size) override { s_->append(data, size); }

 private:
  std::string *s_;
};

class FileOutput final : public TextOutput {
 public:
  explicit FileOutput(FILE *f) : f_(f) {}
  void Write(const char *data, size_t size) override {
    // A short write sets the flag for good; later successes do not clear it. Stdio buffers, so
    // some errors appear only at flush or close.
    if (size && std::fwrite(data, 1, size, f_) != size) failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  FILE *f_;
  bool failed_ = false;
};

}  // namespace hf::host
