// A stand-in for a new release in the install tests: answers `--version` like the program, or,
// built with FAKE_PROGRAM_HANGS, never answers.
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--version") != 0) return 2;
#ifdef FAKE_PROGRAM_HANGS
  for (;;) ::pause();
#else
  std::printf("Verbolt %s\n", FAKE_PROGRAM_VERSION);
  return 0;
#endif
}
