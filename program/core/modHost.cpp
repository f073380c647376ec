/*
 * Keeps one process-wide host pointer that Host() looks up at each call, falling back to a shared
 * do-nothing MainHost while it is null.
 */
#include "core/modHost.h"

namespace {

MainHost& NullHost() {
  static MainHost host;
  return host;
}

MainHost* g_host = nullptr;

}  // namespace

MainHost& Host() { return g_host ? *g_host : NullHost(); }

void SetMainHost(MainHost* host) { g_host = host; }

bool HasMainHost() { return g_host != nullptr; }

ScopedMainHost::ScopedMainHost(MainHost* host) : previous_(g_host) { g_host = host; }

ScopedMainHost::~ScopedMainHost() { g_host = previous_; }
