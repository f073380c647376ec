#include "core/modServices.h"

UpperServices& Upper() {
  static UpperServices s;
  return s;
}
