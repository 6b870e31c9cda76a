#pragma once

// The platform this program was built for, in the words of the vendor's update service: the
// processor name and the full target triple. Fixed at compile time.

#include <string_view>

namespace verbolt {

#if defined(__x86_64__)
#define VERBOLT_PLATFORM_ARCH "x86_64"
#elif defined(__aarch64__)
#define VERBOLT_PLATFORM_ARCH "aarch64"
#elif defined(__i386__)
#define VERBOLT_PLATFORM_ARCH "i686"
#elif defined(__arm__)
#define VERBOLT_PLATFORM_ARCH "armv7"
#elif defined(__riscv) && __riscv_xlen == 64
#define VERBOLT_PLATFORM_ARCH "riscv64"
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define VERBOLT_PLATFORM_ARCH "powerpc64le"
#elif defined(__s390x__)
#define VERBOLT_PLATFORM_ARCH "s390x"
#else
#error "unknown processor: add its name to verbolt/platform.hpp"
#endif

#if defined(__APPLE__)
#define VERBOLT_PLATFORM_SYSTEM "-apple-darwin"
#elif defined(_WIN32)
#define VERBOLT_PLATFORM_SYSTEM "-pc-windows-msvc"
#elif defined(__linux__) && defined(__arm__) && !defined(__aarch64__)
#define VERBOLT_PLATFORM_SYSTEM "-unknown-linux-gnueabihf"
#elif defined(__linux__) && defined(__GLIBC__)
#define VERBOLT_PLATFORM_SYSTEM "-unknown-linux-gnu"
#elif defined(__linux__)
#define VERBOLT_PLATFORM_SYSTEM "-unknown-linux-musl"
#else
#error "unknown operating system: add its target triple to verbolt/platform.hpp"
#endif

// "x86_64", "aarch64", ...
inline constexpr std::string_view kPlatformArch = VERBOLT_PLATFORM_ARCH;
// "x86_64-unknown-linux-gnu", "aarch64-apple-darwin", ...
inline constexpr std::string_view kPlatformTarget = VERBOLT_PLATFORM_ARCH VERBOLT_PLATFORM_SYSTEM;

#undef VERBOLT_PLATFORM_ARCH
#undef VERBOLT_PLATFORM_SYSTEM

}  // namespace verbolt
