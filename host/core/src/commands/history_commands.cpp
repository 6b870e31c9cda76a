// append_history: this computer's history (or what it merged of the others'), flushed to disk
// before the answer counts as saved. choose_sync_folder: the learner picks the sync folder in the
// window's native dialog. publish_history, read_sync_histories: this computer's copy in <sync
// folder>/Verbolt/ and the other computers' files beside it. watch_sync_folder,
// stop_watching_sync_folder: a change of those files told to the page as it happens. A sync
// folder's trouble (missing, read-only, full) is an answer the interface tells the learner about,
// not a failed command.

#ifdef VERBOLT_AUTOMATION
#include <cstdlib>
#endif

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "command_table.hpp"
#include "verbolt/history_files.hpp"

namespace verbolt::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHistoryFile = "history.jsonl";
// What this computer has merged of the others' histories, kept so that a file in the sync folder
// replaced by an older copy takes nothing back.
constexpr std::string_view kMergedFile = "history-others.jsonl";
constexpr std::string_view kSyncSubfolder = "Verbolt";
constexpr std::string_view kHistorySuffix = ".jsonl";

bool is_computer_id(std::string_view id) {
  return id.size() >= 8 && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
         });
}

Json trouble(const HistoryError& error) {
  return Json{{"ok", false},
              {"problem", std::string(history_problem_name(error.problem))},
              {"detail", error.detail}};
}

std::expected<fs::path, std::string> take_folder(const Arguments& args) {
  auto folder = args.take_text("folder");
  if (!folder) return std::unexpected(folder.error());
  if (folder->empty() || folder->front() != '/' || folder->find('\0') != std::string::npos) {
    return std::unexpected(args.error("folder", "expected an absolute path"));
  }
  return fs::path(*folder);
}

std::expected<std::string, std::string> take_computer(const Arguments& args) {
  auto computer = args.take_text("computer");
  if (!computer) return std::unexpected(computer.error());
  if (!is_computer_id(*computer)) {
    return std::unexpected(args.error("computer", "expected 8 to 64 of a-z, 0-9 and -"));
  }
  return computer;
}

std::expected<Task, std::string> prepare_append(const Arguments& args,
                                                const CommandServices& services) {
  auto file = args.take_optional_text("file");
  if (!file) return std::unexpected(file.error());
  const std::string name = file->value_or(std::string(kHistoryFile));
  if (name != kHistoryFile && name != kMergedFile) {
    return std::unexpected(
        args.error("file", "expected \"history.jsonl\" or \"history-others.jsonl\""));
  }
  auto lines = args.take_text("lines");
  if (!lines) return std::unexpected(lines.error());
  // No lines at all asks only for the repair of a torn last line.
  if (!lines->empty() && lines->back() != '\n') {
    return std::unexpected(args.error("lines", "expected lines each ended by \\n"));
  }
  return [directory = services.context.data_dir, name,
          text = std::move(*lines)](const Emit&) -> CommandResult {
    if (!directory) return std::unexpected("path: " + directory.error());
    std::error_code ignored;
    fs::create_directories(*directory, ignored);
    if (auto appended = append_history_lines(*directory / name, text); !appended) {
      return std::unexpected(
          "history: " + std::string(history_problem_name(appended.error().problem)) + ": " +
          appended.error().detail);
    }
    return Json(nullptr);
  };
}

std::expected<Task, std::string> prepare_publish(const Arguments& args,
                                                 const CommandServices& services) {
  auto folder = take_folder(args);
  if (!folder) return std::unexpected(folder.error());
  auto computer = take_computer(args);
  if (!computer) return std::unexpected(computer.error());
  return [directory = services.context.data_dir, root = std::move(*folder),
          name = *computer + std::string(kHistorySuffix)](const Emit&) -> CommandResult {
    if (!directory) return std::unexpected("path: " + directory.error());
    // The sync folder itself is the learner's: a missing one is told, never made again (it may
    // be a network share not mounted yet). Only our subfolder inside it is made.
    struct stat status {};
    if (::stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      return trouble({HistoryProblem::missing, "the sync folder is not there"});
    }
    const fs::path subfolder = root / kSyncSubfolder;
    if (::mkdir(subfolder.c_str(), 0777) != 0 && errno != EEXIST) {
      const int error_number = errno;
      return trouble({error_number == ENOSPC ? HistoryProblem::full : HistoryProblem::read_only,
                      "cannot make " + subfolder.string()});
    }
    if (auto published = publish_history_copy(*directory / kHistoryFile, subfolder / name);
        !published) {
      return trouble(published.error());
    }
    return Json{{"ok", true}};
  };
}

std::expected<Task, std::string> prepare_read(const Arguments& args, const CommandServices&) {
  auto folder = take_folder(args);
  if (!folder) return std::unexpected(folder.error());
  auto computer = take_computer(args);
  if (!computer) return std::unexpected(computer.error());
  return [root = std::move(*folder),
          own = *computer + std::string(kHistorySuffix)](const Emit&) -> CommandResult {
    auto files = read_history_folder(root / kSyncSubfolder, own);
    if (!files) {
      // A folder without our subfolder yet simply holds no other computer.
      struct stat status {};
      if (files.error().problem == HistoryProblem::missing && ::stat(root.c_str(), &status) == 0 &&
          S_ISDIR(status.st_mode)) {
        return Json{{"ok", true}, {"files", Json::array()}};
      }
      return trouble(files.error());
    }
    Json listed = Json::array();
    for (auto& file : *files) {
      Json entry{{"name", std::move(file.name)}};
      if (file.problem) {
        entry["problem"] = std::string(history_problem_name(*file.problem));
      } else {
        entry["text"] = std::move(file.text);
      }
      listed.push_back(std::move(entry));
    }
    return Json{{"ok", true}, {"files", std::move(listed)}};
  };
}

// Runs until stopped, with an event { changed: true } after each change of the other computers'
// files in <folder>/Verbolt/; answers { ok: true } once stopped, or the trouble that kept it from
// watching.
std::expected<Task, std::string> prepare_watch(const Arguments& args,
                                               const CommandServices& services) {
  auto folder = take_folder(args);
  if (!folder) return std::unexpected(folder.error());
  auto computer = take_computer(args);
  if (!computer) return std::unexpected(computer.error());
  // Registered here, on the main thread, so that a stop asked for after this ends it.
  auto watch = services.folder_watches.start(*folder, *computer + std::string(kHistorySuffix));
  if (!watch) {
    // Told as the folder's trouble, like the other sync-folder commands.
    return [answer = trouble(watch.error())](const Emit&) { return CommandResult(answer); };
  }
  return [&watches = services.folder_watches, watch = *watch](const Emit& emit) -> CommandResult {
    auto watched = watches.wait(*watch, [&emit] { emit(Json{{"changed", true}}); });
    if (!watched) return trouble(watched.error());
    return Json{{"ok", true}};
  };
}

std::expected<Task, std::string> prepare_stop_watching(const Arguments&,
                                                       const CommandServices& services) {
  return [&watches = services.folder_watches](const Emit&) -> CommandResult {
    watches.stop_all();
    return Json(nullptr);
  };
}

// Test builds only: VERBOLT_TEST_CHOOSER_FOLDER, when set, is the learner's choice and no dialog
// is shown; empty means they cancelled.
bool answer_for_tests(const FileChosen& done) {
#ifdef VERBOLT_AUTOMATION
  if (const char* folder = std::getenv("VERBOLT_TEST_CHOOSER_FOLDER"); folder != nullptr) {
    done(*folder == '\0' ? FileChoice(std::nullopt) : FileChoice(fs::path(folder)));
    return true;
  }
#endif
  (void)done;
  return false;
}

std::expected<AskTask, std::string> prepare_choose(const Arguments&,
                                                   const CommandServices& services) {
  return [&window = services.window](Continue then) {
    FileChosen done = [then = std::move(then)](FileChoice choice) {
      if (!choice) {
        then(std::unexpected(std::move(choice.error())));
        return;
      }
      Json answer = *choice ? Json{{"chosen", true}, {"folder", (*choice)->string()}}
                            : Json{{"chosen", false}};
      then(Task([answer = std::move(answer)](const Emit&) { return CommandResult(answer); }));
    };
    if (!answer_for_tests(done)) window.choose_folder(std::move(done));
  };
}

constexpr CommandSpec kCommands[] = {
    {"append_history", RunOn::data_file_queue, prepare_append},
    // Not on the data-file queue: a slow network share must not hold up the next answer's
    // save. The interface runs one at a time; a line being appended meanwhile is copied torn at
    // worst, and the next copy finds the copy no beginning of the history and replaces it.
    {"publish_history", RunOn::own_thread, prepare_publish},
    {"read_sync_histories", RunOn::own_thread, prepare_read},
    {"choose_sync_folder", RunOn::learner_then_data_file_queue, nullptr, prepare_choose},
    {"watch_sync_folder", RunOn::own_thread, prepare_watch},
    {"stop_watching_sync_folder", RunOn::main_thread, prepare_stop_watching},
};

}  // namespace

std::span<const CommandSpec> history_commands() {
  return kCommands;
}

}  // namespace verbolt::commands
