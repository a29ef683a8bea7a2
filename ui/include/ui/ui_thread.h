// Bringing work onto the UI thread: the thread that made the first dialog.  Callbacks that an
// outside library makes from threads of its own are run there, in order.
#pragma once

#include <functional>

namespace ui {

bool IsUiThread();
// Runs fn on the UI thread and waits for it; on the UI thread itself it runs at once.  The UI thread
// runs such calls while its message loop (or a headless pump) runs.
void CallOnUiThread(const std::function<void()>& fn);
// Queues fn to run on the UI thread and returns at once, from any thread; on the UI thread itself it
// runs later too, when the message loop (or a headless pump) next looks for messages.  For callers
// the UI thread may be waiting on.  A call still queued when the loop has ended is freed unrun.
void PostToUiThread(std::function<void()> fn);

}  // namespace ui
