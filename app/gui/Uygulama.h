#pragma once
// The window application's entry: the main window and its loop.

#include <QStringList>
#include <memory>

class QMainWindow;

namespace Uygulama {

// Builds the main window (object name "ana") and shows it unless `argumanlar` (the program's
// arguments) hold "--gizli", the hidden start of the login item. Needs a QApplication.
std::unique_ptr<QMainWindow> pencereKur(const QStringList& argumanlar);

// Starts the window application and runs its event loop; gives its exit status.
int calistir(int argc, char** argv);

} // namespace Uygulama
