#include "tests/support/TestDepo.h"

#include <gtest/gtest.h>

TestDepo::TestDepo(GeciciOrtam& ortam, Ayarlar ayarlar, int boyutMiB, ImajTuru tur)
    : ayarlar_(std::move(ayarlar)) {
    if (auto n = LoopBirim::olmazsa()) {
        neden_ = *n;
        return;
    }
    if (auto n = TestImaji::kullanilamaz(tur)) {
        neden_ = *n;
        return;
    }
    // A UUID of its own, so that stores of tests running at the same time are never mistaken for each
    // other.
    birim_ = std::make_unique<LoopBirim>(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), boyutMiB);
    if (!birim_->hazir()) {
        neden_ = birim_->hata();
        return;
    }
    imaj_ = std::make_unique<TestImaji>(birim_->baglamaNoktasi(), parola, TestImaji::varsayilanAd(tur), tur);
    if (imaj_->hata()) {
        neden_ = *imaj_->hata();
        return;
    }
    ortam.ayarla("OMBREL_TEST_PAROLA", parola);
    ayarlar_.diskUUID = birim_->uuid();
    ayarlar_.imajAdi = TestImaji::varsayilanAd(tur);
    ayarlariKaydet();
}

void TestDepo::ayarlariKaydet() const {
    if (auto hata = ayarlar_.kaydet()) ADD_FAILURE() << "settings not saved: " << hata->toStdString();
}
