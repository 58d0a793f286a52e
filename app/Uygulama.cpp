/*
 * Builds the main window around one centred label and runs the Qt event loop until it ends.
 */
#include "app/Uygulama.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace Uygulama {

int calistir(int argc, char** argv) {
    QApplication uygulama(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dravik Ombrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dravik Ombrel"));
    QMainWindow pencere;
    pencere.setObjectName(QStringLiteral("ana"));
    pencere.setWindowTitle(QStringLiteral("Dravik Ombrel"));
    // The window owns the label and deletes it.
    auto* etiket = new QLabel(QStringLiteral("Dravik Ombrel"), &pencere);
    etiket->setAlignment(Qt::AlignCenter);
    pencere.setCentralWidget(etiket);
    pencere.resize(1100, 720);
    // With "--gizli" the window exists but stays unseen while the loop runs.
    if (!QApplication::arguments().contains(QStringLiteral("--gizli"))) pencere.show();
    return uygulama.exec();
}

} // namespace Uygulama
