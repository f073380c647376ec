// A host of the library for the exit tests: it loads the library by path,
// as the program does, starts a stream on the simulated module (its set-up
// named in the environment) and, once the stream has delivered (and, when
// monitoring, its history has been copied), ends without stopping it: by
// returning from main, or after unloading the library first.
//
//   library_exit_host <library file> monitoring|recording exit|unload [data file]
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Kelvora.h"
#include "poll_until.h"

namespace {

template <class F>
F Resolve(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const bool recording = std::strcmp(argv[2], "recording") == 0;
  if (recording && argc < 5) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  std::vector<std::int32_t> on(32, 0), zeros(32, 0);
  on[0] = on[1] = 1;
  char serial[16] = {};
  bool delivered = false;
  if (recording) {
    const auto start = Resolve<decltype(&ReadDataToFile)>(library, "ReadDataToFile");
    const auto written = Resolve<decltype(&InformationFileData)>(library, "InformationFileData");
    if (!start || !written) return 4;
    if (start(argv[4], 0, 256, 1000000, 2.0, 2, on.data(), zeros.data(), zeros.data(), 0, 0, 0, 0, 0, serial,
              0, 1024, 1) != 0)
      return 5;
    delivered = PollUntil([&] { return written() >= 512; });
  } else {
    const auto start = Resolve<decltype(&StartPotok)>(library, "StartPotok");
    const auto copy = Resolve<decltype(&CopySignalData)>(library, "CopySignalData");
    if (!start || !copy) return 4;
    // A history of several of the copy's shares: the copy below makes the
    // library's work crew, whose threads must end with the library too.
    constexpr std::int32_t kHistory = 20000;
    std::int32_t rate = 1000;
    if (start(2, on.data(), zeros.data(), zeros.data(), kHistory, &rate, 16, 0, 0, 0, 0, 0, serial, 0) != 0)
      return 5;
    delivered = PollUntil([&] {
      std::int32_t fill = 0, scrolled = 0;
      copy(nullptr, &fill, &scrolled);
      return fill > 0;
    });
    std::vector<std::int16_t> signal(static_cast<std::size_t>(kHistory) * 32);
    std::int32_t fill = 0, scrolled = 0;
    if (delivered && copy(signal.data(), &fill, &scrolled) != 0) return 8;
  }
  if (!delivered) return 6;
  if (std::strcmp(argv[3], "unload") == 0 && dlclose(library) != 0) return 7;
  return 0;  // the stream still runs
}
