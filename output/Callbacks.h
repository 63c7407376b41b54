#pragma once
#include <functional>

#include "config/InstallerSettings.h"

namespace tarvelo {

// Puts one text (ANSI code page) on the status line in place of the last one.
using StatusSink = std::function<void(const AnsiText&)>;
// Lets the user interface handle what is pending, then returns; never blocks.
using UiPump = std::function<void()>;

}  // namespace tarvelo
