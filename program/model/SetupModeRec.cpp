#include "model/SetupModeRec.h"

#include "model/RecordWritePath.h"
#include "model/modGlobal.h"

namespace {

struct Kept {
  bool set = false;
  std::int32_t kind = 0;
  std::uint64_t identity = 0;  // the record it was kept for
};

Kept& KeptKind() {
  static Kept k;
  return k;
}

}  // namespace

std::int32_t SetupModeRec() {
  const Kept& k = KeptKind();
  return k.set && k.identity == RecordIdentity() ? k.kind : ModeRec;
}

void KeepSetupModeRec(std::int32_t kind) {
  Kept& k = KeptKind();
  k.set = kind != ModeRec;
  k.kind = kind;
  k.identity = RecordIdentity();
}
