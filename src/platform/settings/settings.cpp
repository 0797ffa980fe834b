#include "platform/settings/settings.h"

#include "build_settings.h"

namespace platform {

const Settings& settings() {
  static const Settings built{
      VELTRIX_SERVICE_ORIGIN_VALUE,
      VELTRIX_BACKEND_ORIGIN_VALUE,
      VELTRIX_BACKEND_KEY_VALUE,
      VELTRIX_EXTRA_CA_FILE_VALUE,
  };
  return built;
}

}  // namespace platform
