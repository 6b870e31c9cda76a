#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace verbolt {

// The file the learner picked in a native file dialog, nothing when they cancelled, or why no
// dialog could be shown.
using FileChoice = std::expected<std::optional<std::filesystem::path>, std::string>;
// Called exactly once, on the main thread, once the learner has answered the dialog.
using FileChosen = std::function<void(FileChoice choice)>;

// Implemented by the window shell.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  // Sets the inner size of the window labelled "main", in physical pixels.
  // Errors: "no main window" when it is gone, or "resize: <shell's description>".
  virtual std::expected<void, std::string> resize_main_window(std::uint32_t width,
                                                              std::uint32_t height) = 0;
  // Native dialogs over the main window (the desktop portal's where the toolkit uses it); both
  // return at once and answer through `done`. A dialog still open when the window goes answers
  // nothing.
  virtual void choose_file_to_save(std::string_view suggested_name, FileChosen done) = 0;
  virtual void choose_file_to_open(FileChosen done) = 0;
  // A folder the learner picks (the sync folder), answered the same way.
  virtual void choose_folder(FileChosen done) = 0;
};

}  // namespace verbolt
