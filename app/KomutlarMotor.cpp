// Commands that run one step of the backup engine on input the user gives.

#include "app/KomutTablosu.h"
#include "engine/Yedekleme.h"

#include <QFile>

namespace Komutlar {

int hataSinifla(Baglam& b) {
    const QString yol = b.arg(1);
    // An unreadable or missing file counts as an empty text, which holds no vanished file. rsync -8
    // prints names that are not UTF-8 as raw bytes; those are replaced rather than emptying the text.
    QFile f(yol);
    const QString metin = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    const auto adlar = Yedekleme::kaybolanlar(metin);
    if (!adlar) {
        b.cikti << QStringLiteral("gerçek hata") << "\n";
        return Basarisiz;
    }
    b.cikti << "kaybolan " << adlar->size() << ": " << adlar->join(QStringLiteral(" | ")) << "\n";
    return Basari;
}

} // namespace Komutlar
