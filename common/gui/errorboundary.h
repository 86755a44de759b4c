// The one boundary for errors in the window: no exception ever crosses Qt's
// event loop. Every slot runs its work through RunGuarded; the application's
// notify catches whatever an event handler lets out. Either way the operator
// sees the error box (the message, with the application title) through the
// installed dialogs, the silent abort shows nothing, and the program goes on.
#pragma once

#include <functional>

namespace tai {

// Shows the exception being handled; for use inside a catch handler.
// Never raises.
void ShowCurrentException() noexcept;

// Runs the action; an exception it raises is shown and goes no further.
void RunGuarded(const std::function<void()>& action) noexcept;

}  // namespace tai
