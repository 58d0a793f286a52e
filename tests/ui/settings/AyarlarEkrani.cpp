/*
 * Walks the settings window and the image sheet through a fixed series of states and hands each
 * one to a callback under a name. The main window stays open for the whole run, over one shared
 * model, and the fixture's doubles are changed between pictures, so a step starts from what the
 * step before it left. Answers that come from a worker are waited for before the picture. The
 * sheets opened at the end get copies of the environment with some functions replaced, which
 * decides the state they show.
 */
#include "tests/ui/settings/AyarlarDuzenegi.h"
#include "ui/server/SunucuAyarlari.h"
#include "ui/settings/AyarlarPenceresi.h"
#include "ui/settings/GenelAyarlar.h"
#include "app/model/Kurulum.h"
#include "ui/settings/ImajOlustur.h"
#include "ui/settings/KurtarmaAyarlari.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// `kaydet` has to finish with the widget before it returns: the windows and sheets are locals
// here, and some of them are gone a few lines later.
void ayarlarEkranlari(AyarlarDunyasi& d, const std::function<void(QWidget*, const QString&)>& kaydet) {
    const QString ev = QDir::homePath();
    // Capacity comes first, then free space: 2e12 and 1.2e12 stand for a 2 TB disk with 1.2 TB
    // free.
    const Birim alfa = d.birim(QStringLiteral("AAAA-1111"), QStringLiteral("Yedek Diski"), 2e12, 1.2e12);
    const Birim beta = d.birim(QStringLiteral("BBBB-2222"), QStringLiteral("Ventoy"), 64e9, 20e9);
    d.birimler = {alfa, beta};
    Ayarlar a = d.m->ayarlar();
    a.diskUUID = alfa.id;
    a.kaynaklar = {ev + QStringLiteral("/Belgeler"), ev + QStringLiteral("/Projeler/ombrel"),
                   ev + QStringLiteral("/Resimler")};
    a.onceKomut = ev + QStringLiteral("/bin/ayarlari-kopyala.sh");
    a.oncelikKlasorler = {ev + QStringLiteral("/Projeler/ombrel")};
    a.programCikar = {QStringLiteral("app:/usr/share/applications/eski.desktop")};
    a.notMetni = QStringLiteral("The emergency card is in the desk drawer.");
    a.oncelikListesi = ev + QStringLiteral("/oncelik.txt");
    d.ayarlaVeKaydet(a);
    // The identifiers made here start with "x:", so none of the listed programs matches the
    // excluded "app:/usr/share/applications/eski.desktop" above.
    d.o.programBul = [] {
        std::vector<Program> l;
        // std::pair turns each literal into a const char*, so names of different lengths still
        // give one pair type and can share the list.
        for (const auto& [ad, kaynak] :
             {std::pair{"Firefox", Program::Kaynak::indirme}, std::pair{"GIMP", Program::Kaynak::flatpak},
              std::pair{"git", Program::Kaynak::apt}, std::pair{"Inkscape", Program::Kaynak::flatpak},
              std::pair{"LibreOffice", Program::Kaynak::indirme}, std::pair{"VLC", Program::Kaynak::apt}}) {
            Program p;
            p.id = QStringLiteral("x:") + QString::fromUtf8(ad);
            p.ad = QString::fromUtf8(ad);
            p.kaynak = kaynak;
            l.push_back(p);
        }
        return l;
    };
    d.ajan.kuruluMu = true;

    // The lambda goes into `d.o`, which outlives this function, so it holds its own copy of the
    // pointer and no reference to a local.
    Model* model = d.m.get();
    d.o.sunucuSekmesi = [model] { return new SunucuAyarlari(*model); };
    AyarlarPenceresi p(*d.m, d.o);
    p.show();
    (void)QTest::qWaitForWindowExposed(&p);
    QTabWidget* sekmeler = p.sekmeler();
    auto* genel = p.findChild<GenelAyarlar*>();
    // Waits for the agent's row of the General tab whichever tab is asked for; when nothing is
    // being asked the wait ends at once. A timeout is ignored and the picture is taken anyway.
    const auto sekme = [&](int i, const QString& ad) {
        sekmeler->setCurrentIndex(i);
        // The agent's row answers from a worker.
        (void)QTest::qWaitFor([&] { return !genel->ajanSoruluyor(); });
        kaydet(&p, ad);
    };
    sekme(0, QStringLiteral("GenelAyarlar-imajYok"));
    // A folder with the configured image name is what the row counts as a backup. Creating it
    // changes no mount, so the tab is told to read again.
    QDir().mkpath(alfa.yol + QLatin1Char('/') + a.imajAdi);
    genel->birimleriYenile();
    // The volumes are read again on a worker: the picture waits for its answer.
    (void)QTest::qWaitFor([&] { return !genel->birimlerOkunuyor(); });
    kaydet(&p, QStringLiteral("GenelAyarlar-imajVar"));
    // Looks in `p` alone, by object name. Pending events are handled first because the bar's
    // maximum is right only after the layout has run; without that the jump could stop short of
    // the end.
    const auto asagi = [&](const char* sayfa) {
        auto* alan = p.findChild<QScrollArea*>(QLatin1String(sayfa));
        QApplication::processEvents();
        alan->verticalScrollBar()->setValue(alan->verticalScrollBar()->maximum());
    };
    asagi("genelSayfasi");
    kaydet(&p, QStringLiteral("GenelAyarlar-alt"));
    // No notification service on the bus: the row says so.
    d.ortam.ayarla("OMBREL_IZIN_DENE", QStringLiteral("1"));
    // The double changes first, then yenile() makes the model read it and isleriBekle() waits for
    // that job, so the row is current when the picture is taken.
    d.bildirimIzni.izin = false;
    d.bildirimIzni.servis = false;
    d.m->yenile();
    d.m->isleriBekle();
    kaydet(&p, QStringLiteral("GenelAyarlar-bildirimServisiYok"));
    // Puts the variable and both flags back and measures again, since the later pictures come from
    // the same model.
    d.ortam.ayarla("OMBREL_IZIN_DENE", std::nullopt);
    d.bildirimIzni.izin = true;
    d.bildirimIzni.servis = true;
    d.m->yenile();
    d.m->isleriBekle();
    // The settings still name AAAA-1111 while BBBB-2222 is the one volume left, which makes the
    // chosen disk a missing one.
    d.birimler = {beta};
    genel->birimleriYenile();
    d.ajan.kuruluMu = false;
    // The General tab is already current, so selecting it again would change nothing. Going to
    // another tab and back hides and shows it, and the agent's row then asks again.
    sekmeler->setCurrentIndex(1);
    // The page was left scrolled to its end by the earlier picture.
    p.findChild<QScrollArea*>(QStringLiteral("genelSayfasi"))->verticalScrollBar()->setValue(0);
    sekme(0, QStringLiteral("GenelAyarlar-bagliDegil"));
    sekme(1, QStringLiteral("KlasorAyarlari"));
    asagi("klasorSayfasi");
    kaydet(&p, QStringLiteral("KlasorAyarlari-alt"));
    {
        // The home folder as a source, with the state folder inside it: the tab says it is left out.
        Ayarlar evli = d.m->ayarlar();
        // The model is shared with `p`, so the old sources are put back after this picture.
        const QStringList onceki = evli.kaynaklar;
        evli.kaynaklar = {ev, ev + QStringLiteral("/Projeler/ombrel")};
        d.ayarlaVeKaydet(evli);
        // The state folder is replaced in a copy; `d.o` keeps its own for the sheets below.
        AyarlarOrtami eo = d.o;
        eo.durumKlasoru = [ev] { return ev + QStringLiteral("/.local/share/Dravik Ombrel"); };
        AyarlarPenceresi pe(*d.m, eo);
        pe.show();
        (void)QTest::qWaitForWindowExposed(&pe);
        pe.sekmeler()->setCurrentIndex(1);
        kaydet(&pe, QStringLiteral("KlasorAyarlari-evKlasoru"));
        evli.kaynaklar = onceki;
        d.ayarlaVeKaydet(evli);
    }
    sekme(2, QStringLiteral("SaklamaAyarlari"));
    p.findChild<QCheckBox*>(QStringLiteral("seyrelt"))->click();
    kaydet(&p, QStringLiteral("SaklamaAyarlari-seyreltmeKapali"));
    asagi("saklamaSayfasi");
    kaydet(&p, QStringLiteral("SaklamaAyarlari-alt"));
    sekme(3, QStringLiteral("SunucuAyarlari-pencere"));
    auto* kurtarma = p.findChild<KurtarmaAyarlari*>();
    // Not done through `sekme`, which would take the picture before the search on this tab has
    // ended.
    sekmeler->setCurrentIndex(4);
    (void)QTest::qWaitFor([&] { return !kurtarma->araniyor(); });
    kaydet(&p, QStringLiteral("KurtarmaAyarlari"));
    // The click comes before the scroll so that the bar's range includes what it unfolds.
    p.findChild<QToolButton*>(QStringLiteral("gelismis"))->click();
    asagi("kurtarmaSayfasi");
    kaydet(&p, QStringLiteral("KurtarmaAyarlari-gelismis"));

    // The sheet.
    QSemaphore birak;
    AyarlarOrtami so = d.o;
    // The semaphore starts at zero, so the creation hangs here until the picture of the working
    // state is taken. This must run on a worker: on the main thread acquire() would wait for a
    // release() that the same thread reaches only later.
    so.imajKur = [&](const Birim&, const Ayarlar&, const QString&) -> std::optional<QString> {
        birak.acquire();
        return QStringLiteral("gocryptfs: the volume is full.");
    };
    // A local with `p` as its parent: declared after `p`, it is destroyed first and leaves the
    // parent's list of children. In the other order `p` would delete an object on the stack.
    ImajOlustur s(*d.m, beta, so, &p);
    s.show();
    (void)QTest::qWaitFor([&] { return !s.yaziyor(); });
    kaydet(&s, QStringLiteral("ImajOlustur-bos"));
    s.findChild<QLineEdit*>(QStringLiteral("parola1"))->setText(QStringLiteral("kisa"));
    kaydet(&s, QStringLiteral("ImajOlustur-kisa"));
    // Both fields get the same text, so that the button starts the creation.
    s.findChild<QLineEdit*>(QStringLiteral("parola1"))->setText(QStringLiteral("uzun bir parola"));
    s.findChild<QLineEdit*>(QStringLiteral("parola2"))->setText(QStringLiteral("uzun bir parola"));
    s.findChild<QPushButton*>(QStringLiteral("olustur"))->click();
    kaydet(&s, QStringLiteral("ImajOlustur-calisiyor"));
    // One permit for the one waiting call; it then returns its error text, which the last picture
    // of this sheet shows.
    birak.release();
    (void)QTest::qWaitFor([&] { return !s.yaziyor(); });
    kaydet(&s, QStringLiteral("ImajOlustur-hata"));
    // The kinds the sheet knows when it opens, and the administrator's step with and without pkexec.
    AyarlarOrtami fo = d.o;
    // The name decides the kind: plain "Ombrel" gives the fscrypt sheet, the ending ".gocryptfs"
    // the other one.
    fo.imajAdi = [](const Birim&, const Ayarlar&) { return QStringLiteral("Ombrel"); };
    ImajOlustur f(*d.m, beta, fo, &p);
    f.show();
    (void)QTest::qWaitFor([&] { return !f.yaziyor(); });
    kaydet(&f, QStringLiteral("ImajOlustur-fscrypt"));
    AyarlarOrtami go = d.o;
    go.imajAdi = [](const Birim&, const Ayarlar&) { return QStringLiteral("Ombrel.gocryptfs"); };
    ImajOlustur g(*d.m, beta, go, &p);
    g.show();
    (void)QTest::qWaitFor([&] { return !g.yaziyor(); });
    kaydet(&g, QStringLiteral("ImajOlustur-gocryptfs"));
    // A disk that holds a backup already: joined with its password, typed once.
    AyarlarOrtami mo = d.o;
    mo.imajAdi = [](const Birim&, const Ayarlar&) { return QStringLiteral("Ombrel"); };
    mo.varMi = [](const QString&) { return true; };
    // Answers with the text for a password that does not open the backup, whatever was typed.
    mo.imajKur = [](const Birim&, const Ayarlar&, const QString&) -> std::optional<QString> {
        return Kurulum::parolaAcmiyor();
    };
    ImajOlustur mv(*d.m, beta, mo, &p);
    mv.show();
    (void)QTest::qWaitFor([&] { return !mv.yaziyor(); });
    kaydet(&mv, QStringLiteral("ImajOlustur-mevcut"));
    mv.findChild<QLineEdit*>(QStringLiteral("parola1"))->setText(QStringLiteral("yanlis parola"));
    mv.findChild<QPushButton*>(QStringLiteral("olustur"))->click();
    (void)QTest::qWaitFor([&] { return !mv.yaziyor(); });
    kaydet(&mv, QStringLiteral("ImajOlustur-mevcut-yanlis"));
    for (const bool sorulabilir : {true, false}) {
        AyarlarOrtami yo = d.o;
        yo.imajAdi = [](const Birim&, const Ayarlar&) { return QStringLiteral("Ombrel"); };
        yo.yoneticiSorulabilir = [sorulabilir] { return sorulabilir; };
        // The list follows the settings passed in: a name ending in ".gocryptfs" needs no
        // administrator and gives an empty list. Otherwise the order is unmount, switch on the
        // encrypt feature, mount again, set up fscrypt. The path has a space and is quoted.
        yo.yoneticiKomutlari = [](const Birim&, const Ayarlar& a) {
            if (a.imajAdi.endsWith(QLatin1String(".gocryptfs"))) return QStringList();
            return QStringList{
                QStringLiteral("/usr/bin/umount -- '/media/ayse/Yedek Diski'"),
                QStringLiteral("/usr/sbin/tune2fs -O encrypt /dev/sdb1"),
                QStringLiteral("/usr/bin/mount -o nosuid,nodev -- /dev/sdb1 '/media/ayse/Yedek Diski'"),
                QStringLiteral("/usr/bin/fscrypt setup '/media/ayse/Yedek Diski' --all-users --quiet")};
        };
        // A failed "unmount" step goes through the program's own wording, so the picture shows the
        // real message.
        yo.yoneticiOlarakHazirla = [](const Birim&) -> std::optional<QString> {
            return Kurulum::hazirlikMetni(
                {false, QStringLiteral("unmount"), QStringLiteral("target is busy")});
        };
        ImajOlustur y(*d.m, beta, yo, &p);
        y.show();
        (void)QTest::qWaitFor([&] { return !y.yaziyor(); });
        kaydet(&y, sorulabilir ? QStringLiteral("ImajOlustur-yonetici")
                               : QStringLiteral("ImajOlustur-yonetici-yok"));
        if (sorulabilir) {
            y.findChild<QPushButton*>(QStringLiteral("yoneticiDugmesi"))->click();
            (void)QTest::qWaitFor([&] { return !y.yaziyor(); });
            (void)QTest::qWaitFor([&] { return !y.yaziyor(); }, 300);
            kaydet(&y, QStringLiteral("ImajOlustur-hazirlik-hatasi"));
        } else {
            // Where the administrator cannot be asked, the sheet's other way out is pictured:
            // changing to gocryptfs.
            y.findChild<QPushButton*>(QStringLiteral("gocryptfsDugmesi"))->click();
            kaydet(&y, QStringLiteral("ImajOlustur-gocryptfs-secildi"));
        }
    }
}
