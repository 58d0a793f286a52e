#include "app/lifecycle/Giris.h"

#include "app/cli/Komutlar.h"
#include "core/Dosya.h"
#include "core/GeriYukle.h"
#include "core/Yol.h"
#include "platform/YolKodu.h"
#include "server/Sunucu.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

namespace Giris {

bool sifreYardimcisi() {
    if (!qEnvironmentVariableIsSet("OMBREL_ASKPASS")) return false;
    QString yol = qEnvironmentVariable("OMBREL_ASKPASS");
    if (yol.isEmpty()) return false;
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray veri = f.readAll();
    if (f.error() != QFileDevice::NoError) return false;
    veri.append('\n');
    const char* p = veri.constData();
    qsizetype kalan = veri.size();
    while (kalan > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, static_cast<size_t>(kalan));
        if (n <= 0) break;
        p += n;
        kalan -= n;
    }
    return true;
}

int main(int argc, char** argv, UygulamaBaslatici uygulama) {
    QStringList argumanlar;
    for (int i = 1; i < argc; ++i)
        argumanlar << YolKodu::metin(argv[i]);
    Yol::denemeyiAyir();
    // A state folder made by an older version (0755) is closed to other local users at every start.
    if (QFileInfo::exists(Yol::durum())) Dosya::ozelKlasor(Yol::durum());
    if (sifreYardimcisi()) return 0;
    // What a restore cut off by a kill or a crash left midway is finished or undone before anything
    // looks at the files (a backup would take a half item for a change).
    if (QFileInfo::exists(Yol::durum())) {
        GeriYukle::yarimKalanlariBitir();
        Sunucu::artikCalismaKlasorleriniSil();
    }
    if (Komutlar::komutSatiri(argumanlar)) Komutlar::calistir(argumanlar);
    return uygulama(argc, argv);
}

} // namespace Giris
