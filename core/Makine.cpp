/*
 * Picks an id, from the system or else from the state folder, then hashes and shortens it into the
 * tag; a non-empty test setting skips all of this.
 */
#include "core/Makine.h"

#include "core/Deneme.h"
#include "core/Dosya.h"
#include "core/Yol.h"
#include "platform/Bilgisayar.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>

namespace Makine {

QString etiket() {
    if (auto t = Deneme::ayar(QStringLiteral("OMBREL_TEST_MAKINE")); t && !t->isEmpty()) return *t;
    std::optional<QByteArray> kimlik = Bilgisayar::kimlik();
    if (!kimlik) {
        // Kept in the state folder: the same digits on every run of this computer.
        const QString yol = Yol::durum() + QStringLiteral("/sunucu-makine.txt");
        const QString kayitli = Dosya::oku(yol).value_or(QString()).trimmed();
        // 16 random bytes make 32 hex digits; a missing file or any other length gets a new id,
        // and so a new tag.
        if (kayitli.size() == 32) {
            kimlik = kayitli.toLatin1();
        } else {
            QByteArray rastgele(16, Qt::Uninitialized);
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(rastgele.data()), 4);
            kimlik = rastgele.toHex();
            QDir().mkpath(Yol::durum());
            Dosya::atomikYaz(yol, *kimlik + '\n');
        }
    }
    // The prefix is part of the tag: with another one the same id gives other digits, which no
    // longer match marks left earlier.
    const QByteArray ozet = QCryptographicHash::hash(QByteArrayLiteral("dravik-ombrel makine ") + *kimlik,
                                                     QCryptographicHash::Sha256);
    return QString::fromLatin1(ozet.toHex().left(16));
}

} // namespace Makine
