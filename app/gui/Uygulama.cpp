#include "app/gui/Uygulama.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace Uygulama {

std::unique_ptr<QMainWindow> pencereKur(const QStringList& argumanlar) {
    auto pencere = std::make_unique<QMainWindow>();
    pencere->setObjectName(QStringLiteral("ana"));
    pencere->setWindowTitle(QStringLiteral("Dravik Ombrel"));
    auto* etiket = new QLabel(QStringLiteral("Dravik Ombrel"), pencere.get());
    etiket->setObjectName(QStringLiteral("anaEtiket"));
    etiket->setAlignment(Qt::AlignCenter);
    pencere->setCentralWidget(etiket);
    pencere->resize(1100, 720);
    if (!argumanlar.contains(QStringLiteral("--gizli"))) pencere->show();
    return pencere;
}

int calistir(int argc, char** argv) {
    QApplication uygulama(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dravik Ombrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dravik Ombrel"));
    const std::unique_ptr<QMainWindow> pencere = pencereKur(QApplication::arguments());
    return uygulama.exec();
}

} // namespace Uygulama
