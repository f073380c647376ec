// A host that ends while a stream runs (an outside program, a test that
// failed before its stop) exits normally: the library stops and joins its
// threads when it is unloaded or the process exits.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e140_sim_fixture.h"

extern char** environ;

namespace {

struct Ended {
  int status = -1;
  std::string errors;  // what the host wrote to its standard error
};

// Runs the host with `args` to its end.
Ended RunHost(const std::vector<std::string>& args) {
  TempFile errors("host_errors.txt");
  std::vector<std::string> all{KELVORA_EXIT_HOST, KELVORA_LIBRARY_FILE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.str().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Ended ended;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "the host did not start: " << spawned;
    return ended;
  }
  while (waitpid(pid, &ended.status, 0) < 0) {
  }
  std::ifstream in(errors.path());
  ended.errors.assign(std::istreambuf_iterator<char>(in), {});
  return ended;
}

TEST(HostExit, AStreamStillRunningIsStoppedWhenTheHostEndsOrUnloadsTheLibrary) {
  // At the module's real rate, so the stream is still running at the end.
  SimModule sim("Clock=1\n");
  TempFile data("host_exit.klv");
  data.Write({});  // the recording's header: none
  for (const char* stream : {"monitoring", "recording"}) {
    for (const char* end : {"exit", "unload"}) {
      SCOPED_TRACE(std::string(stream) + ", " + end);
      const Ended e = RunHost({stream, end, data.str()});
      ASSERT_TRUE(WIFEXITED(e.status))
          << "ended by signal " << (WIFSIGNALED(e.status) ? WTERMSIG(e.status) : 0) << ": " << e.errors;
      EXPECT_EQ(WEXITSTATUS(e.status), 0) << e.errors;
      EXPECT_EQ(e.errors.find("terminate called"), std::string::npos) << e.errors;
    }
  }
}

}  // namespace
