#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "verbolt/window_control.hpp"

namespace verbolt::testing {

// The window as the host commands see it: resizes are recorded and answered with
// `resize_answer`; a file dialog stays open until the test answers it.
class FakeWindow : public WindowControl {
 public:
  std::expected<void, std::string> resize_main_window(std::uint32_t width,
                                                      std::uint32_t height) override {
    resizes.emplace_back(width, height);
    return resize_answer;
  }
  void choose_file_to_save(std::string_view suggested_name, FileChosen done) override {
    suggested = std::string(suggested_name);
    open = std::move(done);
  }
  void choose_file_to_open(FileChosen done) override { open = std::move(done); }
  void choose_folder(FileChosen done) override { open = std::move(done); }

  // Closes the open dialog with the learner's choice.
  void answer(FileChoice choice) { std::exchange(open, FileChosen())(std::move(choice)); }

  std::vector<std::pair<std::uint32_t, std::uint32_t>> resizes;
  std::expected<void, std::string> resize_answer;
  std::optional<std::string> suggested;  // the name the last save dialog proposed
  FileChosen open;                       // the open dialog's answer, empty when none is open
};

}  // namespace verbolt::testing
