/*
 * Keeps a single table of callbacks, built on first use.
 */
#include "core/modServices.h"

UpperServices& ServicesFromAbove() {
  static UpperServices s;
  return s;
}
