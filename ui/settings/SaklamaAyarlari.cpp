/*
 * Builds the whole page once in the constructor and afterwards only refreshes the widgets in
 * place. A user action copies the model's settings, changes one part of the copy, assigns it back
 * and saves; the handlers never touch the labels themselves. The display follows from the model's
 * ayarlarDegisti signal, which runs yenile, so changes made elsewhere appear here by the same
 * path. The rows built by sayi are remembered in satirlar_, and yenile walks that list.
 */
#include "ui/settings/SaklamaAyarlari.h"

#include "app/model/Model.h"
#include "ui/settings/Adimlayici.h"
#include "ui/settings/Form.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

SaklamaAyarlari::SaklamaAyarlari(Model& m, QWidget* ust) : QWidget(ust), model_(m) {
    setObjectName(QStringLiteral("saklamaAyarlari"));
    auto* dis = new QVBoxLayout(this);
    dis->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* sutun = nullptr;
    // The call hands back the page's column through sutun, which is null until then; the sections
    // below are added to it.
    dis->addWidget(Form::sayfa(this, QStringLiteral("saklamaSayfasi"), &sutun));

    Form::Kisim b1 =
        Form::kisim(sutun, QStringLiteral("seyreltBolumu"), QString(),
                    tr("For each period only its last backup is kept, and every backup of the 24 hours "
                       "before the newest one. When the disk gets full, the oldest backups are deleted in "
                       "any case."));
    seyrelt_ = new QCheckBox(tr("Thin out old backups"));
    seyrelt_->setObjectName(QStringLiteral("seyrelt"));
    b1.satirlar->addRow(seyrelt_);
    Form::bitir(b1);
    // clicked fires for user actions but not for setChecked, so a refresh from yenile cannot come
    // back here as a new edit.
    connect(seyrelt_, &QCheckBox::clicked, this, [this](bool acik) {
        Ayarlar a = model_.ayarlar();
        a.seyrelt = acik;
        model_.ayarlarAta(a);
        model_.kaydet();
    });

    Form::Kisim b2 =
        Form::kisim(sutun, QStringLiteral("saklamaBolumu"), tr("Keep the last backup of each"), QString());
    // Each entry ties a count in Saklama to its texts. ad is left untranslated because it goes
    // into object names, which must stay the same in every language.
    struct Tanim {
        qint64 Saklama::*alan;
        const char* ad;
        QString etiket, birim;
    } const tanimlar[] = {
        {&Saklama::saatlik, "saatlik", tr("Hour"), tr("hours")},
        {&Saklama::gunluk, "gunluk", tr("Day"), tr("days")},
        {&Saklama::haftalik, "haftalik", tr("Week"), tr("weeks")},
        {&Saklama::aylik, "aylik", tr("Month"), tr("months")},
        {&Saklama::yillik, "yillik", tr("Year"), tr("years")},
    };
    for (const Tanim& t : tanimlar) {
        QWidget* sag = sayi(t.alan, QString::fromLatin1(t.ad), t.etiket, t.birim);
        auto* etiket = new QLabel(t.etiket);
        etiket->setObjectName(QStringLiteral("etiket_") + QString::fromLatin1(t.ad));
        b2.satirlar->addRow(etiket, sag);
        // sayi has just appended this row with a null label. It must be filled in before yenile
        // runs, since that uses the label of every row without a check.
        satirlar_.back().etiket = etiket;
    }
    Form::bitir(b2);

    Form::Kisim b3 = Form::kisim(sutun, QStringLiteral("varsayilanBolumu"), QString(), QString());
    auto* varsayilan = new QPushButton(tr("Restore Defaults"));
    varsayilan->setObjectName(QStringLiteral("varsayilanlar"));
    auto* dugmeSatiri = new QHBoxLayout;
    dugmeSatiri->addWidget(varsayilan);
    dugmeSatiri->addStretch();
    b3.dikey->addLayout(dugmeSatiri);
    auto* alt1 = Form::ikincil(tr("“all” keeps one backup for every such period, without a limit. The newest "
                                  "backup is always kept."),
                               true, true);
    auto* alt2 = Form::ikincil(tr("Deleting a backup frees the space of the files that only it holds; files "
                                  "that later backups share stay on the disk."),
                               true, true);
    alt1->setObjectName(QStringLiteral("varsayilanBolumuAltYazi"));
    b3.dikey->addWidget(alt1);
    b3.dikey->addWidget(alt2);
    connect(varsayilan, &QPushButton::clicked, this, [this] {
        // Two changes, each published, and one save after both.
        Ayarlar a = model_.ayarlar();
        // A default-constructed Saklama supplies the counts, so the default numbers are not
        // repeated here.
        a.saklama = Saklama();
        model_.ayarlarAta(a);
        a.seyrelt = true;
        model_.ayarlarAta(a);
        model_.kaydet();
    });
    sutun->addStretch();

    connect(&model_, &Model::ayarlarDegisti, this, &SaklamaAyarlari::yenile);
    // The first fill has to come last: the value labels are still blank and yenile needs every row
    // complete.
    yenile();
}

QString SaklamaAyarlari::degerMetni(qint64 sayi) {
    return sayi == 0 ? tr("all") : QString::number(sayi);
}

QWidget* SaklamaAyarlari::sayi(qint64 Saklama::*alan, const QString& ad, const QString& etiket,
                               const QString& birim) {
    auto* kutu = new QWidget;
    kutu->setObjectName(QStringLiteral("satir_") + ad);
    auto* yatay = new QHBoxLayout(kutu);
    yatay->setContentsMargins(0, 0, 0, 0);
    yatay->addStretch();
    auto* deger = new QLabel;
    deger->setObjectName(QStringLiteral("deger_") + ad);
    QFont sabit = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font may have a different size, so the label's own size is carried over
    // to match the text beside it.
    sabit.setPointSizeF(deger->font().pointSizeF());
    deger->setFont(sabit);
    deger->setMinimumWidth(32);
    deger->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* birimEtiketi = Form::ikincil(birim);
    birimEtiketi->setObjectName(QStringLiteral("birim_") + ad);
    auto* adim = new Adimlayici(0, 999);
    adim->setObjectName(QStringLiteral("adim_") + ad);
    adim->azalt()->setAccessibleName(etiket + QLatin1Char(' ') + tr("fewer"));
    adim->arttir()->setAccessibleName(etiket + QLatin1Char(' ') + tr("more"));
    yatay->addWidget(deger);
    yatay->addWidget(birimEtiketi);
    yatay->addWidget(adim);
    // The lambda keeps the member pointer, not a value, and applies it to a fresh copy of the
    // settings, so changes made since the row was built survive. Zero means no limit: going from 1
    // to 0 keeps every such period, not none.
    connect(adim, &Adimlayici::degisti, this, [this, alan](int yeni) {
        Ayarlar a = model_.ayarlar();
        a.saklama.*alan = qMax(0, yeni);
        model_.ayarlarAta(a);
        model_.kaydet();
    });
    satirlar_.push_back({alan, kutu, nullptr, deger, adim});
    return kutu;
}

void SaklamaAyarlari::yenile() {
    const Ayarlar& a = model_.ayarlar();
    {
        const QSignalBlocker engel(seyrelt_);
        seyrelt_->setChecked(a.seyrelt);
    }
    for (Satir& s : satirlar_) {
        const qint64 sayi = a.saklama.*s.alan;
        s.deger->setText(degerMetni(sayi));
        // The label shows the stored count as it is, while the stepper gets it limited to its own
        // range: 1500 reads "1500" but sets the stepper to 999. Limiting before the cast keeps a
        // large 64-bit count from being cut down to a wrong int.
        s.adim->degerAta(static_cast<int>(qBound(qint64(0), sayi, qint64(999))));
        // The whole row goes grey, its label too.
        s.kutu->setEnabled(a.seyrelt);
        s.etiket->setEnabled(a.seyrelt);
    }
}
