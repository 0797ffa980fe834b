/*
 * Builds the application context on a dedicated startup thread with an 8 MiB stack while the
 * caller waits for it. A test switch can force the build to fail, and running out of memory
 * becomes a failure instead of an exception.
 */
#include "lib/context.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "lib/generated_context.h"
#include "lib/test_switches.h"
#include "shell/core/fatal.h"

namespace veltrix {

namespace {

constexpr std::size_t STARTUP_STACK_BYTES = 8 * 1024 * 1024;

void* build_on_thread(void* out) {
  pthread_setname_np(pthread_self(), "veltrix-startup");
  *static_cast<Outcome<shell::Context>*>(out) = build_context();
  return nullptr;
}

}  // namespace

Outcome<shell::Context> build_context() {
  if (test_switches().fail_context) return fail("the context build was made to fail for a test");
  try {
    return generated_context();
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}

shell::Context build_context_on_startup_thread() {
  Outcome<shell::Context> built = fail("not built");
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setstacksize(&attributes, STARTUP_STACK_BYTES) == 0 &&
              pthread_create(&thread, &attributes, build_on_thread, &built) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) shell::fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!built) {
    std::fprintf(stderr, "the generated application context failed during creation: %s\n", built.error().c_str());
    std::fflush(stderr);
    // A failed build ends the process at once with status 101 after flushing the reason, without
    // running exit handlers.
    std::_Exit(101);
  }
  return std::move(*built);
}

}  // namespace veltrix
