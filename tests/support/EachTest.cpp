/*
 * Notes the name of the test that starts and puts the process-wide recording set-up back to
 * factory values.
 */
#include "support/EachTest.h"

#include "model/SetupModeRec.h"

namespace eachtest {

namespace {

std::string& Last() {
  static std::string name;
  return name;
}

}  // namespace

void Begin(const std::string& name) {
  Last() = name;
  SetSetup(FactorySetup());
}

const std::string& LastBegun() { return Last(); }

}  // namespace eachtest
