#pragma once

// The main window's save dialog as a user meets it: what asks, what is
// written, and answering a question.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program.h"
#include "support/https_server.h"
#include "x11_windows.h"

namespace e2e {

// A reply that downloads as an attachment of that file name.
testsupport::Reply attachment(const std::string& name, const std::string& body);

// Every file under the folder whose name starts with the prefix.
std::vector<std::string> files_named(const std::string& folder, const std::string& prefix);

// The program's mapped window with this title.
std::optional<XWindow> shown(const Program& program, const std::string& title);

// The save dialog for `name` asks, and is cancelled with Escape.
testing::AssertionResult dialog_asks(const Program& program, const std::string& name);

}  // namespace e2e
