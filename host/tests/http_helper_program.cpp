// The HTTP helper as the program runs it, for the tests: `http_helper_program --http-helper`.
#include <string_view>

#include "verbolt/http_helper.hpp"

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != verbolt::kHttpHelperFlag) return 2;
  return verbolt::run_http_helper();
}
