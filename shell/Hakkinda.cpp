/*
 * Builds the About window's credits in three steps: varsayilan() gathers the version, the host and
 * the licence folder, krediler() turns them into a flat list of styled runs, and html() renders
 * that list for the text browser. Neither krediler() nor html() touches a widget, and both work on
 * their argument, so the credits can be built from other values than the running program's.
 * goster() joins the steps and keeps at most one window open.
 */
#include "shell/Hakkinda.h"

#include "app/update/Guncelleyici.h"
#include "app/lifecycle/Ikon.h"
#include "core/Ceviri.h"
#include "core/Deneme.h"
#include "platform/Paket.h"
#include "core/UygulamaBilgisi.h"
#include "server/Restic.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <optional>

namespace Hakkinda {

namespace {

constexpr Ceviri tr{"Hakkinda"};

// Nothing comes back both when the file cannot be opened and when its bytes are not valid UTF-8;
// hasError() is asked after decoding, since the decoder finds errors as it goes. An empty file is
// a success with an empty text.
std::optional<QString> utf8Oku(const QString& yol) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray veri = f.readAll();
    QStringDecoder cozucu(QStringDecoder::Utf8);
    QString metin = cozucu.decode(veri);
    if (cozucu.hasError()) return std::nullopt;
    return metin;
}

} // namespace

Kaynak varsayilan() {
    Kaynak k;
    k.surum = UygulamaBilgisi::surum();
    k.guncellemeHost = QUrl(Guncelleyici::varsayilan().akis).host();
    k.lisansKlasoru = Paket::kaynakKlasoru() + QStringLiteral("/lisanslar");
    return k;
}

std::vector<Parca> krediler(const Kaynak& k) {
    using S = Parca::Stil;
    std::vector<Parca> p;
    // "0.9" gets the warning; "1.0" and "10.2" do not, as the text must begin with 0 and a dot.
    if (k.surum.startsWith(QLatin1String("0.")))
        p.push_back({S::uyari, tr("Early version: please report anything unusual."), {}});
    p.push_back({S::govde, tr("Free, no ads. Provided as is, without warranty."), {}});
    // A run without text becomes a blank line, since html() ends each run with a break.
    p.push_back({S::govde, {}, {}});
    const QUrl site = UygulamaBilgisi::site();
    p.push_back({S::govde, site.host(), site});
    const QString posta = UygulamaBilgisi::destekPostasi();
    p.push_back(
        {S::govde, tr("Support:") + QStringLiteral(" ") + posta, QUrl(QStringLiteral("mailto:") + posta)});
    p.push_back({S::govde, tr("Privacy Policy"), UygulamaBilgisi::gizlilik()});
    p.push_back({S::govde, tr("Imprint"), UygulamaBilgisi::impressum()});
    p.push_back({S::govde, {}, {}});
    p.push_back({S::kucuk,
                 tr.buSistemde("Privacy: your files and settings stay on this Mac and on your backup disk. "
                               "Ombrel only contacts %1 to check for updates (app version and macOS "
                               "version, no personal data).")
                     .arg(k.guncellemeHost),
                 {}});
    p.push_back({S::kucuk,
                 tr.buSistemde("If you set up a server in Settings › Server, your backup goes only to that "
                               "server, encrypted on this Mac first; nothing is sent to Dravik."),
                 {}});
    p.push_back({S::govde, {}, {}});
    p.push_back({S::baslik, tr("Open-source components"), {}});
    // dosya is the start of the licence file's name, baslik the line printed above its text.
    // qVersion() gives the Qt loaded at run time, which can differ from the one compiled against.
    struct Bilesen {
        const char* dosya;
        QString baslik;
    } const bilesenler[] = {
        {"Qt", QStringLiteral("Qt %1 (GNU Lesser General Public License v3)").arg(QLatin1String(qVersion()))},
        {"restic", QStringLiteral("restic %1 (BSD 2-Clause License), run as a program").arg(Restic::surum())},
        {"rsync", QStringLiteral("rsync (GNU General Public License v3), run as a program")},
        {"gocryptfs", QStringLiteral("gocryptfs (MIT License), run as a program")},
    };
    for (const Bilesen& b : bilesenler) {
        const auto metin = utf8Oku(k.lisansKlasoru + QLatin1Char('/') + QLatin1String(b.dosya) +
                                   QStringLiteral("-LICENSE.txt"));
        // Tested before the heading is added, so a file that could not be read leaves no heading
        // without a text.
        if (!metin) continue;
        p.push_back({S::govde, b.baslik, {}});
        p.push_back({S::kucuk, *metin, {}});
    }
    return p;
}

QString html(const std::vector<Parca>& parcalar) {
    QString h;
    for (const Parca& p : parcalar) {
        // Escaping comes before the breaks are put in, or they would be escaped too and show as
        // text.
        QString m = p.metin.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // Address and text go into one arg() call: the encoded address can hold sequences such as
        // %2B, in which a second arg() would see the placeholder %2.
        if (p.baglanti.isValid())
            m = QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(p.baglanti.toString(QUrl::FullyEncoded).toHtmlEscaped(), m);
        switch (p.stil) {
        case Parca::Stil::govde:
            break;
        case Parca::Stil::kucuk:
            m = QStringLiteral("<span style=\"font-size:small; color:gray\">%1</span>").arg(m);
            break;
        case Parca::Stil::uyari:
            m = QStringLiteral("<b style=\"color:#c64600\">%1</b>").arg(m);
            break;
        case Parca::Stil::baslik:
            m = QStringLiteral("<b>%1</b>").arg(m);
            break;
        }
        h += m + QStringLiteral("<br>");
    }
    return h;
}

QDialog* goster() {
    // Closing deletes the dialog, which sets this pointer to null by itself; the next call then
    // builds a new one and reads the licence files again. The returned pointer is therefore good
    // only until the window closes.
    static QPointer<QDialog> acik;
    if (!acik) {
        auto* d = new QDialog;
        d->setObjectName(QStringLiteral("hakkinda"));
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setWindowTitle(tr("About Dravik Ombrel"));
        d->resize(480, 560);
        auto* dikey = new QVBoxLayout(d);
        auto* ust = new QHBoxLayout;
        auto* ikon = new QLabel(d);
        ikon->setPixmap(
            QPixmap::fromImage(Ikon::ciz(128)).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        ust->addWidget(ikon);
        auto* ad = new QVBoxLayout;
        auto* baslik = new QLabel(QStringLiteral("Dravik Ombrel"), d);
        QFont f = baslik->font();
        f.setPointSizeF(f.pointSizeF() * 1.4);
        f.setBold(true);
        baslik->setFont(f);
        auto* surum =
            new QLabel(tr("Version %1 (%2)").arg(UygulamaBilgisi::surum(), UygulamaBilgisi::yapi()), d);
        surum->setObjectName(QStringLiteral("hakkindaSurum"));
        surum->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ad->addWidget(baslik);
        ad->addWidget(surum);
        ust->addLayout(ad, 1);
        dikey->addLayout(ust);
        auto* metin = new QTextBrowser(d);
        metin->setObjectName(QStringLiteral("hakkindaKrediler"));
        metin->setOpenExternalLinks(true);
        metin->setHtml(html(krediler(varsayilan())));
        dikey->addWidget(metin, 1);
        auto* dugmeler = new QDialogButtonBox(QDialogButtonBox::Close, d);
        // The Close button has the reject role, so the box emits rejected for it, not accepted.
        QObject::connect(dugmeler, &QDialogButtonBox::rejected, d, &QDialog::reject);
        dikey->addWidget(dugmeler);
        acik = d;
    }
    acik->show();
    acik->raise();
    if (!Deneme::etkin()) acik->activateWindow();
    return acik;
}

} // namespace Hakkinda
