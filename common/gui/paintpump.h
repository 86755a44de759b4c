// Painting while the user-interface thread is busy: long operations run on
// that thread, so a window that must show something now (the wait window,
// the status-bar progress) is painted at once and the pending paint and
// expose events are dispatched, and nothing else: no input, no timers, no
// socket notifications.
#pragma once

namespace tai {

void PumpPaintMessages();

}  // namespace tai
