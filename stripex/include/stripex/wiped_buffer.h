// The stripe reader's key material and card data live in the platform's wiped buffers.
#pragma once

#include "platform/wiped_buffer.h"

namespace stripex {
using platform::LiveBuffers;
using platform::ReleaseObserver;
using platform::SetReleaseObserver;
using platform::Wipe;
using platform::WipedBuffer;
}  // namespace stripex
