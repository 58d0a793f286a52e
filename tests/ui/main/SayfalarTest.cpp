// The restore group's views in the main window's shell: the Restore and Replaced Items sections
// show their pages, the question opens as the question page and answers through it, and the
// overview's compact timeline is the timeline of dated copies.

#include "ui/main/Sayfalar.h"

#include "core/Kopyalar.h"
#include "engine/Karar.h"
#include "engine/Yedekleme.h"
#include "tests/ui/main/PencereDuzenegi.h"
#include "ui/main/GeriYukleGorunumu.h"
#include "ui/main/KopyalarGorunumu.h"
#include "ui/main/KucukZamanCizelgesi.h"
#include "ui/main/SoruSayfasi.h"
#include "ui/main/ZamanCizelgesi.h"

#include <QPushButton>
#include <QTest>

namespace {

class SayfalarTest : public PencereDuzenegi {};

} // namespace

TEST_F(SayfalarTest, SectionsShowTheRestorePagesAndTheQuestionAnswersThroughItsPage) {
    diskTak();
    asama("soru\t1700000000\t4242\n");
    auto m = kur();
    ASSERT_TRUE(m->soruAcik());
    AnaPencere::Parcalar p;
    Sayfalar::ekle(p);
    AnaPencere pencere(*m, p);
    pencere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pencere));
    auto* soru = qobject_cast<SoruSayfasi*>(pencere.soru());
    ASSERT_NE(soru, nullptr);
    EXPECT_TRUE(soru->isVisible());
    QTest::mouseClick(soru->findChild<QPushButton*>("diskiCikar"), Qt::LeftButton);
    const auto k = Yedekleme::kararOku();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->islem, KararIslemi::cikar);
    EXPECT_FALSE(m->soruAcik());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pencere.soru() == nullptr; }));

    const std::pair<Bolum, const char*> bolumler[] = {{Bolum::geriYukle, "GeriYukleGorunumu"},
                                                      {Bolum::kopyalar, "KopyalarGorunumu"}};
    for (const auto& [b, sinif] : bolumler) {
        m->bolumAta(b);
        ASSERT_NE(pencere.sayfa(), nullptr);
        EXPECT_STREQ(pencere.sayfa()->metaObject()->className(), sinif);
    }
    m->bolumAta(Bolum::genel);
    EXPECT_NE(pencere.sayfa()->findChild<KucukZamanCizelgesi*>(), nullptr);
}
