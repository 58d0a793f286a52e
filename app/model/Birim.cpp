/*
 * Turns the mount table into the list of volumes offered for backups. Each mount is tested on its
 * own data and access rights first, then matched to its block device, and last asked for its UUID.
 * The first mount of a device to pass every test stands for that device, and the finished list is
 * sorted by name.
 */
#include "app/model/Birim.h"

#include "core/Disk.h"
#include "core/Yol.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <fcntl.h>
#include <set>
#include <unistd.h>

size_t qHash(const Birim& b, size_t tohum) {
    return qHashMulti(tohum, b.id, b.ad, b.yol, b.kapasite, b.bos);
}

namespace Kurulum {

namespace {

// The added slash keeps "/a/bc" from counting as inside "/a/b". An empty root matches nothing,
// which matters because canonicalFilePath is empty while the state folder does not exist.
bool altinda(const QString& yol, const QString& kok) {
    return !kok.isEmpty() && (yol == kok || yol.startsWith(kok + QLatin1Char('/')));
}

} // namespace

std::vector<Birim> disBirimler(Birimler& birimler) {
    const std::vector<BlokAygit> aygitlar = birimler.aygitlar();
    const QString durum = QFileInfo(Yol::durum()).absoluteFilePath();
    const QString durumKanonik = QFileInfo(Yol::durum()).canonicalFilePath();
    std::set<QString> gorulen;
    std::vector<Birim> r;
    for (const Baglama& b : birimler.baglamalar()) {
        if (b.kok != QLatin1String("/") || b.hedef == QLatin1String("/")) continue;
        if (b.saltOkunur) continue;
        // Another user's volume (under their own /media/<name>) would only be refused later.
        if (::faccessat(AT_FDCWD, QFile::encodeName(b.hedef).constData(), W_OK | X_OK, AT_EACCESS) != 0)
            continue;
        if (altinda(b.hedef, durum) || altinda(b.hedef, durumKanonik)) continue;
        const BlokAygit* a = Disk::aygitBul(aygitlar, b);
        if (!a || a->saltOkunur) continue;
        if (!a->cikarilabilir && !a->sicakTakilir) continue;
        if (gorulen.count(a->ad)) continue;
        const BirimKimligi k = birimler.kimlik(a->dugum);
        if (!k.uuid || k.uuid->isEmpty()) continue;
        // Marked only after all tests, so a rejected mount does not hide a later usable one of the
        // same device.
        gorulen.insert(a->ad);
        Birim birim;
        birim.id = *k.uuid;
        birim.ad = k.etiket && !k.etiket->isEmpty() ? *k.etiket : QFileInfo(b.hedef).fileName();
        birim.yol = b.hedef;
        birim.kapasite = Disk::toplamYer(b.hedef);
        birim.bos = Disk::bosYer(b.hedef);
        r.push_back(birim);
    }
    // Compared as UCS-4 because UTF-16 order would put surrogate pairs before U+E000 to U+FFFF.
    std::stable_sort(r.begin(), r.end(), [](const Birim& x, const Birim& y) {
        return x.ad.normalized(QString::NormalizationForm_C).toUcs4() <
               y.ad.normalized(QString::NormalizationForm_C).toUcs4();
    });
    return r;
}

std::vector<Birim> disBirimler() {
    return disBirimler(Disk::sistemBirimleri());
}

} // namespace Kurulum
