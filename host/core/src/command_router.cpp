#include "verbolt/command_router.hpp"

#include <exception>
#include <mutex>
#include <unordered_map>

#include "commands/command_table.hpp"
#include "verbolt/serial_worker.hpp"
#include "verbolt/updater.hpp"
#include "verbolt/worker_threads.hpp"

namespace verbolt {
namespace {

using commands::AskTask;
using commands::CommandSpec;
using commands::Emit;
using commands::RunOn;
using commands::Task;

// Every command by name, gathered once from the groups.
const CommandSpec* find_command(std::string_view name) {
  static const auto table = [] {
    std::unordered_map<std::string_view, const CommandSpec*> by_name;
    for (const auto group : {commands::data_file_commands(), commands::network_commands(),
                             commands::window_commands(), commands::updater_commands(),
                             commands::history_commands(), commands::reminder_commands()}) {
      for (const CommandSpec& spec : group) by_name.emplace(spec.name, &spec);
    }
    return by_name;
  }();
  const auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

// An exception on a worker thread would end the program; it becomes the command's error instead.
CommandResult run_guarded(const Task& run, const Emit& emit) {
  try {
    return run(emit);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("internal error: ") + error.what());
  } catch (...) {
    return std::unexpected(std::string("internal error"));
  }
}

}  // namespace

struct CommandRouter::ReplyRoute {
  explicit ReplyRoute(MainThread* target) : main_thread(target) {}

  // Posts to the main thread while the router lives; afterwards the task is dropped here.
  void post(std::function<void()> task) {
    std::lock_guard lock(mutex);
    if (main_thread != nullptr) main_thread->post(std::move(task));
  }

  // Runs on a worker thread. Events and the reply are posted from this one thread, so they
  // arrive in order, the reply last. The reply travels into the posted task so its last copy is
  // dropped on the main thread, or here when the router is already gone.
  static void run_and_post(const std::shared_ptr<ReplyRoute>& route, const Task& run, Reply reply,
                           EventSink events) {
    const Emit emit = [&route, &events](const Json& event) {
      if (events) route->post([events, event] { events(event); });
    };
    auto result = run_guarded(run, emit);
    route->post([reply = std::move(reply), result = std::move(result)]() mutable {
      reply(std::move(result));
    });
  }

  std::mutex mutex;
  MainThread* main_thread;
};

CommandRouter::CommandRouter(const AppContext& context, MainThread& main_thread,
                             WindowControl& window, DebugLog log)
    : context_(context),
      window_(window),
      updater_(std::make_shared<Updater>(context.updater, context.version, std::move(log))),
      reply_route_(std::make_shared<ReplyRoute>(&main_thread)),
      data_files_(std::make_unique<SerialWorker>("verbolt-data")),
      folder_watches_(std::make_unique<FolderWatches>()),
      workers_(std::make_unique<WorkerThreads>("verbolt-worker")) {}

CommandRouter::~CommandRouter() {
  {
    std::lock_guard lock(reply_route_->mutex);
    reply_route_->main_thread = nullptr;
  }
  stop_ = true;
  updater_->shutdown();
  folder_watches_->stop_for_good();
  workers_.reset();
  data_files_.reset();
}

void CommandRouter::remove_update_leftovers() {
  // Nothing waits for it; a thread that cannot start leaves the folders to the next start.
  (void)workers_->start([updater = updater_] { updater->remove_leftovers(); });
}

void CommandRouter::dispatch(std::string_view command, Json args, Reply reply, EventSink events) {
  const CommandSpec* spec = find_command(command);
  if (spec == nullptr) {
    reply(std::unexpected("command " + std::string(command) + " not found"));
    return;
  }
  const commands::CommandServices services{
      context_, window_, updater_, stop_, static_cast<bool>(events), *folder_watches_};
  if (spec->where == RunOn::learner_then_data_file_queue) {
    ask_then_queue(*spec, command, args, services, std::move(reply), std::move(events));
    return;
  }
  auto task = spec->prepare(commands::Arguments(command, args), services);
  if (!task) {
    reply(std::unexpected(std::move(task.error())));
    return;
  }
  switch (spec->where) {
    case RunOn::main_thread: {
      const Emit emit = [&events](const Json& event) {
        if (events) events(event);
      };
      reply(run_guarded(*task, emit));
      return;
    }
    case RunOn::data_file_queue:
      queue_data_file_task(std::move(*task), std::move(reply), std::move(events));
      return;
    case RunOn::own_thread: {
      auto started =
          workers_->start([run = std::move(*task), reply, events, route = reply_route_]() mutable {
            ReplyRoute::run_and_post(route, run, std::move(reply), std::move(events));
          });
      if (!started) reply(std::unexpected(std::move(started.error())));
      return;
    }
    case RunOn::learner_then_data_file_queue:
      return;  // answered above
  }
}

void CommandRouter::queue_data_file_task(Task task, Reply reply, EventSink events) {
  auto queued =
      data_files_->push([run = std::move(task), reply, events, route = reply_route_]() mutable {
        ReplyRoute::run_and_post(route, run, std::move(reply), std::move(events));
      });
  if (!queued) reply(std::unexpected(std::move(queued.error())));
}

void CommandRouter::ask_then_queue(const CommandSpec& spec, std::string_view command, Json& args,
                                   const commands::CommandServices& services, Reply reply,
                                   EventSink events) {
  auto ask = spec.prepare_ask(commands::Arguments(command, args), services);
  if (!ask) {
    reply(std::unexpected(std::move(ask.error())));
    return;
  }
  // The learner may answer after the router is gone; the reply is then dropped.
  (*ask)([this, alive = std::weak_ptr<void>(alive_), reply = std::move(reply),
          events = std::move(events)](std::expected<Task, std::string> rest) mutable {
    if (alive.expired()) return;
    if (!rest) {
      reply(std::unexpected(std::move(rest.error())));
      return;
    }
    queue_data_file_task(std::move(*rest), std::move(reply), std::move(events));
  });
}

}  // namespace verbolt
