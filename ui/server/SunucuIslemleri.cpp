/*
 * Fills the empty desktop functions of the set with working ones, Qt file dialogs for the two
 * pickers and Masaustu for the reveal, and leaves those the caller gave as they are.
 */
#include "ui/server/SunucuIslemleri.h"

#include "platform/Masaustu.h"

#include <QDir>
#include <QFileDialog>

namespace {

// Blocks until the dialog closes. Cancelling and accepting without a selection both give none, so
// a returned path comes from a real choice.
std::optional<QString> secim(QFileDialog& d) {
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first();
}

} // namespace

// Takes the set by value and returns it changed; anahtarYukle is not filled here and may still be
// empty afterwards.
SunucuIslemleri SunucuIslemleri::tamamla(SunucuIslemleri i) {
    if (!i.anahtarSec)
        i.anahtarSec = [](QWidget* ust) {
            QFileDialog d(ust, QObject::tr("Choose a Key"), QDir::homePath() + QStringLiteral("/.ssh"));
            d.setFileMode(QFileDialog::ExistingFile);
            d.setOption(QFileDialog::DontUseNativeDialog);
            d.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            d.setLabelText(QFileDialog::Accept, QObject::tr("Use This Key"));
            return secim(d);
        };
    if (!i.klasorSec)
        i.klasorSec = [](QWidget* ust) {
            QFileDialog d(ust, QObject::tr("Save Here"), QDir::homePath());
            d.setFileMode(QFileDialog::Directory);
            d.setOption(QFileDialog::ShowDirsOnly);
            d.setOption(QFileDialog::DontUseNativeDialog);
            d.setLabelText(QFileDialog::Accept, QObject::tr("Save Here"));
            return secim(d);
        };
    if (!i.goster) i.goster = [](const QString& yol) { Masaustu::dosyayiGoster(yol); };
    return i;
}
