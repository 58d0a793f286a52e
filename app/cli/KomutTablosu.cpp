#include "app/cli/KomutTablosu.h"

namespace Komutlar {

// In the order of the command line's flag table.
const std::vector<Komut>& tablo() {
    static const std::vector<Komut> t = {
        {QStringLiteral("--ajan"), ajan},
        {QStringLiteral("--yedekle"), yedekle},
        {QStringLiteral("--cikar"), cikar},
        {QStringLiteral("--ac"), ac},
        {QStringLiteral("--kapat"), kapat},
        {QStringLiteral("--kopyalar"), kopyalar},
        {QStringLiteral("--bilgiler"), bilgiler},
        {QStringLiteral("--surumler"), surumler},
        {QStringLiteral("--yerine-koy"), yerineKoy},
        {QStringLiteral("--farkli-kaydet"), farkliKaydet},
        {QStringLiteral("--degistirilmisler"), degistirilmisler},
        {QStringLiteral("--geri-al"), geriAl},
        {QStringLiteral("--cope-at"), copeAt},
        {QStringLiteral("--gfs"), gfs},
        {QStringLiteral("--ikon"), ikon},
        {QStringLiteral("--hata-sinifla"), hataSinifla},
        {QStringLiteral("--baglanti"), baglanti},
        {QStringLiteral("--izinler"), izinler},
        {QStringLiteral("--guncelleme-dene"), guncellemeDene},
        {QStringLiteral("--destek-raporu"), destekRaporu},
        {QStringLiteral("--kaldir"), kaldir},
        {QStringLiteral("--surum"), surum},
        {QStringLiteral("--ajan-durumu"), ajanDurumu},
        {QStringLiteral("--ajan-kur"), ajanKur},
        {QStringLiteral("--acilis"), acilis},
        {QStringLiteral("--kopya-sil"), kopyaSil},
        {QStringLiteral("--sikistir"), sikistir},
        {QStringLiteral("--imaj-kur"), imajKur},
        {QStringLiteral("--birim-hazirla"), birimHazirla},
        {QStringLiteral("--ozet"), ozet},
        {QStringLiteral("--kurtulus-yaz"), kurtulusYaz},
        {QStringLiteral("--programlar"), programlar},
        {QStringLiteral("--depo-parolasi"), depoParolasi},
        {QStringLiteral("--sunucu-yedekle"), sunucuYedekle},
        {QStringLiteral("--sunucu-olustur"), sunucuOlustur},
        {QStringLiteral("--sunucu-durum"), sunucuDurum},
        {QStringLiteral("--sunucu-snapshotlar"), sunucuSnapshotlar},
        {QStringLiteral("--sunucu-ls"), sunucuLs},
        {QStringLiteral("--sunucu-yerine-koy"), sunucuYerineKoy},
        {QStringLiteral("--sunucu-baglan"), sunucuBaglan},
        {QStringLiteral("--sunucu-zamani"), sunucuZamani},
        {QStringLiteral("--sunucu-calisma-seti"), sunucuCalismaSeti},
        {QStringLiteral("--sunucu-anahtar"), sunucuAnahtar},
        {QStringLiteral("--durum-klasoru"), durumKlasoru},
    };
    return t;
}

} // namespace Komutlar
