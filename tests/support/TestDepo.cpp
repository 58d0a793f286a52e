#include "tests/support/TestDepo.h"

TestDepo::TestDepo(GeciciOrtam& ortam, Ayarlar ayarlar, int boyutMiB) : ayarlar_(std::move(ayarlar)) {
    if (auto n = LoopBirim::olmazsa()) {
        neden_ = *n;
        return;
    }
    if (auto n = TestImaji::kullanilamaz()) {
        neden_ = *n;
        return;
    }
    birim_ = std::make_unique<LoopBirim>(QStringLiteral("5D1C2F4A-0B7E-4C55-9E21-6A3B8D0F1E42"),
                                         QStringLiteral("OMBRELTEST"), boyutMiB);
    if (!birim_->hazir()) {
        neden_ = birim_->hata();
        return;
    }
    imaj_ = std::make_unique<TestImaji>(birim_->baglamaNoktasi(), parola);
    if (imaj_->hata()) {
        neden_ = *imaj_->hata();
        return;
    }
    ortam.ayarla("OMBREL_TEST_PAROLA", parola);
    ayarlar_.diskUUID = birim_->uuid();
    ayarlar_.imajAdi = QStringLiteral("Ombrel.gocryptfs");
    ayarlariKaydet();
}

void TestDepo::ayarlariKaydet() const { ayarlar_.kaydet(); }
