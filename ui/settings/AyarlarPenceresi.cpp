/*
 * Builds the settings window once, in the constructor: it completes the environment, makes the
 * five tab pages, puts them in a tab widget, then sets the wheel and Escape behaviour. The model
 * goes to each page made here and the environment to those that call the system. The window itself
 * keeps just the pointer to the tab widget.
 */
#include "ui/settings/AyarlarPenceresi.h"

#include "ui/settings/Form.h"
#include "ui/settings/GenelAyarlar.h"
#include "ui/settings/KlasorAyarlari.h"
#include "ui/settings/KurtarmaAyarlari.h"
#include "ui/settings/SaklamaAyarlari.h"

#include <QLabel>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

AyarlarPenceresi::AyarlarPenceresi(Model& m, AyarlarOrtami o, QWidget* ust)
    : QWidget(ust, Qt::Window), sekmeler_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("ayarlar"));
    setWindowTitle(tr("Settings"));
    setFixedSize(560, 480);
    // Done before a page is built, so that pages copy or call an environment whose functions are
    // filled. `sunucuSekmesi` is not among the filled ones and can still be empty, hence the test
    // below.
    o = sistemAyarlarOrtami(std::move(o));
    auto* dikey = new QVBoxLayout(this);
    dikey->setContentsMargins(8, 8, 8, 8);
    sekmeler_->setObjectName(QStringLiteral("sekmeler"));
    sekmeler_->setDocumentMode(true);
    dikey->addWidget(sekmeler_);

    QWidget* sunucu = o.sunucuSekmesi ? o.sunucuSekmesi() : nullptr;
    if (!sunucu) {
        auto* yer = new QLabel(tr("The server settings are not available in this build."));
        yer->setAlignment(Qt::AlignCenter);
        yer->setWordWrap(true);
        Form::ikincilYap(yer);
        sunucu = yer;
        sunucu->setObjectName(QStringLiteral("sunucuYeri"));
    }
    struct Sekme {
        QWidget* gorunum;
        QString baslik, simge;
    } const sekmeler[] = {
        {new GenelAyarlar(m, o), tr("General"), QStringLiteral("gearshape")},
        {new KlasorAyarlari(m, o), tr("Folders"), QStringLiteral("folder")},
        {new SaklamaAyarlari(m), tr("History"), QStringLiteral("clock.arrow.circlepath")},
        {sunucu, tr("Server"), QStringLiteral("server.rack")},
        {new KurtarmaAyarlari(m, o), tr("Recovery"), QStringLiteral("lifepreserver")},
    };
    for (const Sekme& s : sekmeler) {
        const int i = sekmeler_->addTab(s.gorunum, Form::simge(s.simge), s.baslik);
        // The symbol name is kept beside the icon, because a QIcon drawn from the theme does not
        // tell which symbol name was asked for.
        sekmeler_->tabBar()->setTabData(i, s.simge);
    }
    // Must follow the loop: it covers the controls that are children of the window at this moment,
    // and addTab is what makes the pages its children.
    Form::tekerlegiOdagaBagla(this);
    // Escape closes the window, as it closes a preferences window elsewhere; an open popup or sheet
    // takes its own Escape first.
    auto* kapat = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    kapat->setObjectName(QStringLiteral("ayarlarKapat"));
    connect(kapat, &QShortcut::activated, this, &QWidget::close);
}
