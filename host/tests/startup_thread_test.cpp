/*
 * Checks that the application context is built on a separate, named thread with a fixed stack
 * size, and that failures come back as values or an exit status. The builders passed in record
 * facts about their thread or fail on purpose. The captured locals are read only after the call
 * has returned.
 */
#include "verbolt/startup_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "verbolt/build_settings.hpp"

namespace verbolt {
namespace {

struct ThreadFacts {
  std::string name;
  std::size_t stack_bytes = 0;
  bool is_caller = true;
};

// Has to be called on the thread under test, because pthread_self names whichever thread runs it.
// The caller's handle is passed in for comparison.
ThreadFacts current_thread_facts(pthread_t caller) {
  ThreadFacts facts;
  // Linux limits thread names to 15 characters plus the terminating zero. "verbolt-startup" is
  // exactly 15 long and just fits.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  facts.name = name;
  pthread_attr_t attributes;
  // If the attributes cannot be read, stack_bytes stays 0 and the size check fails.
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &facts.stack_bytes);
    pthread_attr_destroy(&attributes);
  }
  facts.is_caller = pthread_equal(pthread_self(), caller) != 0;
  return facts;
}

TEST(StartupThread, BuildsOnANamedThreadWithAnEightMebibyteStack) {
  const pthread_t caller = pthread_self();
  ThreadFacts facts;
  const auto context = build_on_startup_thread([&]() -> std::expected<AppContext, std::string> {
    facts = current_thread_facts(caller);
    return build_app_context();
  });
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->version, build::kVersion);
  EXPECT_FALSE(facts.is_caller);
  EXPECT_EQ(facts.name, "verbolt-startup");
  EXPECT_EQ(facts.stack_bytes, 8u * 1024 * 1024);
}

TEST(StartupThread, HandsFailuresBackAsErrors) {
  EXPECT_EQ(build_on_startup_thread([]() -> std::expected<AppContext, std::string> {
              return std::unexpected(std::string("no start page"));
            }).error(),
            "no start page");
  // An exception must not leave the thread's function, which would end the process, so its what()
  // text is expected as the error.
  EXPECT_EQ(build_on_startup_thread([]() -> std::expected<AppContext, std::string> {
              throw std::runtime_error("table damaged");
            }).error(),
            "table damaged");
}

TEST(StartupContext, RunsTheProgramWithTheBuiltContext) {
  std::string seen_version;
  EXPECT_EQ(run_with_startup_context([&](const AppContext& context) {
              seen_version = context.version;
              return 0;
            }),
            0);
  EXPECT_EQ(seen_version, build::kVersion);
}

TEST(StartupContext, AFailedBuildIsOneLineOnStandardErrorAndStatus101) {
  bool ran = false;
  ::testing::internal::CaptureStderr();
  // The second argument replaces the default builder, which makes the failure path reachable
  // without damaging the real context.
  const int status = run_with_startup_context(
      [&](const AppContext&) {
        ran = true;
        return 0;
      },
      []() -> std::expected<AppContext, std::string> {
        return std::unexpected(std::string("no start page"));
      });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "the generated application context failed during its creation: no start page\n");
  EXPECT_EQ(status, 101);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace verbolt
