#pragma once

#include "shell/app_handle.h"

namespace veltrix {

// Wakes the pet from the tray or a second launch: wanted, heartbeat now,
// window ensured with the focus (its failure dropped), and "enable" sent
// to every window as "veltrix://tray-command". Main thread.
void wake_pet(const shell::AppHandle& app);

}  // namespace veltrix
