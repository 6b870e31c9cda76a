/*
 * Builds the application context on a thread of its own with an 8 MiB stack, then runs the program
 * with it on the calling thread. The builder and the result pass through one StartupJob on the
 * caller's stack; the join keeps that job alive for the thread and makes the result readable
 * afterwards.
 */
#include "verbolt/startup_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace verbolt {
namespace {

constexpr std::size_t kStartupStackBytes = std::size_t{8} * 1024 * 1024;

// build is borrowed from the caller; result is empty only until run_startup_job ends, which fills
// it on success and on exceptions alike.
struct StartupJob {
  const ContextBuilder* build;
  std::optional<std::expected<AppContext, std::string>> result;
};

void* run_startup_job(void* data) {
  auto* job = static_cast<StartupJob*>(data);
  // Thread names are limited to 15 characters.
  pthread_setname_np(pthread_self(), "verbolt-startup");
  // An exception leaving a thread's start function would end the process, so it becomes an error
  // text in the result.
  try {
    job->result = (*job->build)();
  } catch (const std::exception& error) {
    job->result = std::unexpected(std::string(error.what()));
  } catch (...) {
    job->result = std::unexpected(std::string("unknown error"));
  }
  return nullptr;
}

[[noreturn]] void stop_without_thread() {
  std::fputs("unable to create thread with 8MiB stack\n", stderr);
  std::abort();
}

}  // namespace

std::expected<AppContext, std::string> build_on_startup_thread(const ContextBuilder& build) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) stop_without_thread();
  if (pthread_attr_setstacksize(&attributes, kStartupStackBytes) != 0) {
    pthread_attr_destroy(&attributes);
    stop_without_thread();
  }

  StartupJob job{&build, std::nullopt};
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, run_startup_job, &job);
  // The attributes matter only for the creation; a running thread does not depend on them.
  pthread_attr_destroy(&attributes);
  if (created != 0) stop_without_thread();

  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

int run_with_startup_context(const std::function<int(const AppContext&)>& run,
                             const ContextBuilder& build) {
  auto context = build_on_startup_thread(build);
  if (!context) {
    std::fprintf(stderr, "the generated application context failed during its creation: %s\n",
                 context.error().c_str());
    return kContextFailureStatus;
  }
  return run(*context);
}

}  // namespace verbolt
