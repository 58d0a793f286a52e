/*
 * Holds the single list that ties each command line flag to its argument text and handler. yurut
 * searches it for the handler to call, bayraklar and bilinmeyenSecenek derive the known flags from
 * it, and bayrakListesi prints it row by row, so one new row reaches dispatch, checking and help
 * together.
 */
#include "app/cli/KomutTablosu.h"

namespace Komutlar {

// In the order of the command line's flag table; the help lists them so.
const std::vector<Komut>& tablo() {
    // The argument text is for the help alone: nothing compares it with the words given, and a
    // handler finds a missing one through Baglam::arg. A null handler, as for "--gizli", makes
    // yurut and bayraklar skip the row while bilinmeyenSecenek still recognises the flag. Flags
    // must be unique, since yurut runs the first match that has a handler. Rows that give no
    // fourth value keep a null description, and the help then shows just the flag and its
    // arguments.
    static const std::vector<Komut> t = {
        {QStringLiteral("--ajan"), {}, ajan},
        {QStringLiteral("--yedekle"), {}, yedekle},
        {QStringLiteral("--cikar"), {}, cikar},
        {QStringLiteral("--ac"), QStringLiteral("[--yaz]"), ac},
        {QStringLiteral("--kapat"), {}, kapat},
        {QStringLiteral("--kopyalar"), {}, kopyalar},
        {QStringLiteral("--bilgiler"), {}, bilgiler},
        {QStringLiteral("--surumler"), QStringLiteral("PATH"), surumler},
        {QStringLiteral("--yerine-koy"), QStringLiteral("COPY PATH"), yerineKoy},
        {QStringLiteral("--farkli-kaydet"), QStringLiteral("COPY PATH FOLDER"), farkliKaydet},
        {QStringLiteral("--degistirilmisler"), {}, degistirilmisler},
        {QStringLiteral("--geri-al"), QStringLiteral("ID"), geriAl},
        {QStringLiteral("--cope-at"), QStringLiteral("ID"), copeAt},
        {QStringLiteral("--gfs"), QStringLiteral("H,D,W,M,Y"), gfs},
        {QStringLiteral("--ikon"), QStringLiteral("FOLDER"), ikon},
        {QStringLiteral("--hata-sinifla"), QStringLiteral("FILE"), hataSinifla},
        {QStringLiteral("--baglanti"), {}, baglanti},
        {QStringLiteral("--izinler"), {}, izinler},
        {QStringLiteral("--guncelleme-dene"), {}, guncellemeDene},
        {QStringLiteral("--destek-raporu"), {}, destekRaporu},
        {QStringLiteral("--kaldir"), {}, kaldir},
        {QStringLiteral("--surum"), {}, surum},
        {QStringLiteral("--ajan-durumu"), {}, ajanDurumu},
        {QStringLiteral("--ajan-kur"), {}, ajanKur},
        {QStringLiteral("--acilis"), QStringLiteral("ac|kapat"), acilis},
        {QStringLiteral("--kopya-sil"), QStringLiteral("COPY"), kopyaSil},
        {QStringLiteral("--sikistir"), {}, sikistir},
        {QStringLiteral("--imaj-kur"), QStringLiteral("VOLUME"), imajKur},
        {QStringLiteral("--birim-hazirla"), QStringLiteral("VOLUME"), birimHazirla},
        {QStringLiteral("--ozet"), QStringLiteral("FOLDER"), ozet},
        {QStringLiteral("--kurtulus-yaz"), {}, kurtulusYaz},
        {QStringLiteral("--programlar"), {}, programlar},
        {QStringLiteral("--depo-parolasi"), QStringLiteral("REPO"), depoParolasi},
        {QStringLiteral("--sunucu-yedekle"), {}, sunucuYedekle},
        {QStringLiteral("--sunucu-olustur"), {}, sunucuOlustur},
        {QStringLiteral("--sunucu-durum"), {}, sunucuDurum},
        {QStringLiteral("--sunucu-snapshotlar"), {}, sunucuSnapshotlar},
        {QStringLiteral("--sunucu-ls"), QStringLiteral("SNAPSHOT FOLDER"), sunucuLs},
        {QStringLiteral("--sunucu-yerine-koy"), QStringLiteral("SNAPSHOT PATH"), sunucuYerineKoy},
        {QStringLiteral("--sunucu-baglan"), {}, sunucuBaglan},
        {QStringLiteral("--sunucu-zamani"), {}, sunucuZamani},
        {QStringLiteral("--sunucu-calisma-seti"), {}, sunucuCalismaSeti},
        {QStringLiteral("--sunucu-anahtar"), QStringLiteral("kendi|KEY"), sunucuAnahtar},
        {QStringLiteral("--durum-klasoru"), {}, durumKlasoru},
        {QStringLiteral("--gizli"), {}, nullptr},
        {QStringLiteral("--help"), {}, yardim},
    };
    // The list is built at the first call and lives until the process ends, so callers may keep
    // references to its rows.
    return t;
}

} // namespace Komutlar
