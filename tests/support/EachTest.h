// What every test starts with, whatever an earlier test left in the same
// process (ctest runs each test alone; a test binary run by hand runs them
// one after another): the factory recording set-up. The test runner's
// listener begins each test through it.
#pragma once

#include <string>

namespace eachtest {

// Called at the start of the test named `name`.
void Begin(const std::string& name);
// The test last begun: the running one, as long as the listener is there.
const std::string& LastBegun();

}  // namespace eachtest
