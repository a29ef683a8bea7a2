// Request frames carry keys and answers carry card codes: both live in the platform's wiped buffers.
#pragma once

#include "platform/wiped_buffer.h"

namespace tq415 {
using platform::LiveBuffers;
using platform::ReleaseObserver;
using platform::SetReleaseObserver;
using platform::WipedBuffer;
}  // namespace tq415
