#pragma once

#include "shell/context.h"

namespace veltrix {

// The application context compiled from config/ and the built pages
// (generated at build time by tools/embed).
shell::Context generated_context();

}  // namespace veltrix
