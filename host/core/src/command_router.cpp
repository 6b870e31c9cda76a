#include "verbolt/command_router.hpp"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "verbolt/data_files.hpp"
#include "verbolt/http_client.hpp"
#include "verbolt/launcher.hpp"

namespace verbolt {
namespace {

// Where a command runs; the disk and the network must never hold up the window.
enum class RunOn {
  main_thread,
  data_file_queue,  // serial, so reads and writes take effect in the order they were asked
  own_thread,
};

// A command whose arguments have been checked, ready to run.
struct Invocation {
  RunOn where;
  std::function<CommandResult()> run;
};

std::string thread_error(const std::system_error& error) {
  return std::string("cannot start a worker thread: ") + error.what();
}

// An exception on a worker thread would end the program; it becomes the command's error instead.
CommandResult run_guarded(const std::function<CommandResult()>& run) {
  try {
    return run();
  } catch (const std::exception& error) {
    return std::unexpected(std::string("internal error: ") + error.what());
  } catch (...) {
    return std::unexpected(std::string("internal error"));
  }
}

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view problem) {
  return "invalid args \"" + std::string(key) + "\" for command \"" + std::string(command) +
         "\": " + std::string(problem);
}

std::string json_kind(const Json& value) {
  if (value.is_number_float()) return "a fractional number";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "text";
  if (value.is_boolean()) return "a boolean";
  if (value.is_null()) return "null";
  if (value.is_array()) return "an array";
  return "an object";
}

class Arguments {
 public:
  Arguments(std::string_view command, const Json& args) : command_(command), args_(args) {}

  std::expected<std::string, std::string> text(std::string_view key) const {
    auto value = find(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_string()) {
      return std::unexpected(
          argument_error(command_, key, "expected text, found " + json_kind(**value)));
    }
    return (*value)->get<std::string>();
  }

  std::expected<std::uint32_t, std::string> u32(std::string_view key) const {
    auto value = find(key);
    if (!value) return std::unexpected(value.error());
    const Json& number = **value;
    const bool fits = number.is_number_unsigned()
                          ? number.get<std::uint64_t>() <= UINT32_MAX
                          : number.is_number_integer() && number.get<std::int64_t>() >= 0;
    if (!fits) {
      const std::string found = number.is_number() ? number.dump() : json_kind(number);
      return std::unexpected(argument_error(
          command_, key, "expected a whole number from 0 to 4294967295, found " + found));
    }
    return static_cast<std::uint32_t>(number.get<std::uint64_t>());
  }

 private:
  std::expected<const Json*, std::string> find(std::string_view key) const {
    if (args_.is_object()) {
      if (const auto it = args_.find(key); it != args_.end()) return &*it;
    }
    return std::unexpected(argument_error(command_, key, "missing required key"));
  }

  std::string_view command_;
  const Json& args_;
};

CommandResult to_result(std::expected<std::string, std::string> text) {
  if (!text) return std::unexpected(std::move(text.error()));
  return Json(std::move(*text));
}

CommandResult to_result(std::expected<void, std::string> done) {
  if (!done) return std::unexpected(std::move(done.error()));
  return Json(nullptr);
}

std::expected<Invocation, std::string> prepare(std::string_view command, const Json& json_args,
                                               const AppContext& context, WindowControl& window) {
  const Arguments args(command, json_args);
  if (command == "read_data_file") {
    auto filename = args.text("filename");
    if (!filename) return std::unexpected(filename.error());
    return Invocation{RunOn::data_file_queue, [identifier = context.identifier, name = *filename] {
                        return to_result(read_data_file(identifier, name));
                      }};
  }
  if (command == "write_data_file") {
    auto filename = args.text("filename");
    if (!filename) return std::unexpected(filename.error());
    auto contents = args.text("contents");
    if (!contents) return std::unexpected(contents.error());
    return Invocation{RunOn::data_file_queue,
                      [identifier = context.identifier, name = *filename, text = *contents] {
                        return to_result(write_data_file(identifier, name, text));
                      }};
  }
  if (command == "http_get") {
    auto url = args.text("url");
    if (!url) return std::unexpected(url.error());
    return Invocation{RunOn::own_thread, [address = *url] { return to_result(http_get(address)); }};
  }
  if (command == "http_post") {
    auto url = args.text("url");
    if (!url) return std::unexpected(url.error());
    auto body = args.text("body");
    if (!body) return std::unexpected(body.error());
    return Invocation{RunOn::own_thread, [address = *url, payload = *body] {
                        return to_result(http_post(address, payload));
                      }};
  }
  if (command == "open_url") {
    auto url = args.text("url");
    if (!url) return std::unexpected(url.error());
    return Invocation{RunOn::own_thread, [address = *url] { return to_result(open_url(address)); }};
  }
  if (command == "get_app_version") {
    return Invocation{RunOn::main_thread,
                      [version = context.version] { return CommandResult(version); }};
  }
  if (command == "resize_window") {
    auto width = args.u32("width");
    if (!width) return std::unexpected(width.error());
    auto height = args.u32("height");
    if (!height) return std::unexpected(height.error());
    return Invocation{RunOn::main_thread, [&window, w = *width, h = *height] {
                        return to_result(window.resize_main_window(w, h));
                      }};
  }
  return std::unexpected("command " + std::string(command) + " not found");
}

}  // namespace

struct CommandRouter::ReplyRoute {
  explicit ReplyRoute(MainThread* target) : main_thread(target) {}

  // Runs on a worker thread. The reply travels into the posted task so its last copy is dropped
  // on the main thread, or here when the router is already gone.
  static void run_and_post(const std::shared_ptr<ReplyRoute>& route,
                           const std::function<CommandResult()>& run, Reply reply) {
    auto result = run_guarded(run);
    std::lock_guard lock(route->mutex);
    if (route->main_thread == nullptr) return;
    route->main_thread->post([reply = std::move(reply), result = std::move(result)]() mutable {
      reply(std::move(result));
    });
  }

  std::mutex mutex;
  MainThread* main_thread;
};

// One long-lived thread running jobs strictly in the order they were queued.
class CommandRouter::DataFileQueue {
 public:
  DataFileQueue() = default;
  DataFileQueue(const DataFileQueue&) = delete;
  DataFileQueue& operator=(const DataFileQueue&) = delete;

  // Runs what is still queued, then joins.
  ~DataFileQueue() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // Starts the thread on first use; if that fails nothing is queued and a later call retries.
  std::expected<void, std::string> push(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::system_error& error) {
        return std::unexpected(thread_error(error));
      }
    }
    jobs_.push_back(std::move(job));
    wake_.notify_one();
    return {};
  }

 private:
  void run() {
    pthread_setname_np(pthread_self(), "verbolt-data");  // at most 15 characters
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing left to do
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      // Only posting can still throw (for want of memory); the thread must outlive that.
      try {
        job();
      } catch (...) {
      }
      job = nullptr;  // the reply it holds goes now, not under the lock
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

CommandRouter::CommandRouter(const AppContext& context, MainThread& main_thread,
                             WindowControl& window)
    : context_(context),
      window_(window),
      reply_route_(std::make_shared<ReplyRoute>(&main_thread)),
      data_files_(std::make_unique<DataFileQueue>()) {}

CommandRouter::~CommandRouter() {
  {
    std::lock_guard lock(reply_route_->mutex);
    reply_route_->main_thread = nullptr;
  }
  data_files_.reset();
}

// No command of this set streams events yet; the sink is part of the bridge for those that will.
void CommandRouter::dispatch(std::string_view command, const Json& args, Reply reply,
                             EventSink /*events*/) {
  auto invocation = prepare(command, args, context_, window_);
  if (!invocation) {
    reply(std::unexpected(std::move(invocation.error())));
    return;
  }
  switch (invocation->where) {
    case RunOn::main_thread:
      reply(invocation->run());
      return;
    case RunOn::data_file_queue: {
      auto queued = data_files_->push(
          [run = std::move(invocation->run), reply, route = reply_route_]() mutable {
            ReplyRoute::run_and_post(route, run, std::move(reply));
          });
      if (!queued) reply(std::unexpected(std::move(queued.error())));
      return;
    }
    case RunOn::own_thread:
      try {
        std::thread([run = std::move(invocation->run), reply, route = reply_route_]() mutable {
          ReplyRoute::run_and_post(route, run, std::move(reply));
        }).detach();
      } catch (const std::system_error& error) {
        reply(std::unexpected(thread_error(error)));
      }
      return;
  }
}

}  // namespace verbolt
