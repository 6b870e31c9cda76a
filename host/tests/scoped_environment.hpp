/*
 * Records a variable's previous state on construction and puts it back on destruction, so a test
 * can change the process environment without affecting later ones.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace verbolt::testing {

// Sets or unsets one environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // Copied at once, because setenv and unsetenv may invalidate getenv's pointer.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace verbolt::testing
