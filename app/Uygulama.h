#pragma once
// The window application's entry: the main window and its loop.

namespace Uygulama {

// Starts the window application and runs its event loop; gives its exit status.
int calistir(int argc, char** argv);

} // namespace Uygulama
