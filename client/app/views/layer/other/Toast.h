#pragma once

// The client package's copy of the toast module: the same functions as the launcher's.

#include "base/app/views/layer/other/Toast.h"

namespace client {

using base::showToast;
using base::showToastNoFade;

} // namespace client
