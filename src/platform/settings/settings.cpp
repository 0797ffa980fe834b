/*
 * Builds the program's one Settings from the values built in from build_settings.h. In builds with
 * VELTRIX_SETTINGS_FROM_ENV, four environment variables may replace them. settings() loads on its
 * first call and returns the same object afterwards.
 */
#include "platform/settings/settings.h"

#include <cstdlib>

#include "build_settings.h"

namespace platform {

namespace {

#if VELTRIX_SETTINGS_FROM_ENV
// Test builds: VELTRIX_TEST_SERVICE_ORIGIN, VELTRIX_TEST_BACKEND_ORIGIN,
// VELTRIX_TEST_BACKEND_KEY and VELTRIX_TEST_EXTRA_CA_FILE replace the built
// values when set.
void override_from_env(std::string& value, const char* name) {
  // An unset variable keeps the built value. A variable that is set but empty replaces it with an
  // empty string.
  if (const char* text = std::getenv(name)) value = text;
}
#endif

Settings load() {
  Settings s{
      VELTRIX_SERVICE_ORIGIN_VALUE,
      VELTRIX_BACKEND_ORIGIN_VALUE,
      VELTRIX_BACKEND_KEY_VALUE,
      VELTRIX_EXTRA_CA_FILE_VALUE,
  };
#if VELTRIX_SETTINGS_FROM_ENV
  override_from_env(s.service_origin, "VELTRIX_TEST_SERVICE_ORIGIN");
  override_from_env(s.backend_origin, "VELTRIX_TEST_BACKEND_ORIGIN");
  override_from_env(s.backend_key, "VELTRIX_TEST_BACKEND_KEY");
  override_from_env(s.extra_ca_file, "VELTRIX_TEST_EXTRA_CA_FILE");
#endif
  return s;
}

}  // namespace

const Settings& settings() {
  // A function-local static is initialised once, even across threads. The environment is read only
  // on the first call, so later changes to it have no effect.
  static const Settings built = load();
  return built;
}

}  // namespace platform
