#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <glib.h>

#include "platform/credentials/store.h"

namespace platform::credentials {

// The store of the desktop's Secret Service (libsecret). Each entry is one
// item of the default collection with the attributes "service", "username"
// and "target" (the target name), labelled with the target name; its value
// is stored as text. An operation that has not finished within the time
// limit (for example waiting on an unlock prompt) is cancelled.
std::shared_ptr<Store> make_secret_service_store(
    std::chrono::milliseconds time_limit = std::chrono::seconds(60));

// What an operation was doing when the Secret Service failed.
enum class SecretStep {
  Connect,  // reaching the service and opening a session
  Search,
  Replace,  // setting the value of an item found by the search
  Create,
  Delete,
};

// The description of a Secret Service failure.
std::string describe_secret_error(SecretStep step, GQuark domain, int code, std::string_view message);

}  // namespace platform::credentials
