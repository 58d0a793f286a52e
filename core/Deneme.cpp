#include "core/Deneme.h"

#include <QProcessEnvironment>
#include <memory>
#include <mutex>

namespace Deneme {

namespace {

std::mutex kilit;
std::shared_ptr<const QHash<QString, QString>> anlik;

} // namespace

const QHash<QString, QString>& e() {
    std::lock_guard l(kilit);
    if (!anlik) {
        auto h = std::make_shared<QHash<QString, QString>>();
        const QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        for (const QString& k : pe.keys())
            h->insert(k, pe.value(k));
        anlik = h;
    }
    // The snapshot is never freed while the process runs: a reset keeps the old one alive below.
    static std::vector<std::shared_ptr<const QHash<QString, QString>>> tutulan;
    if (tutulan.empty() || tutulan.back() != anlik) tutulan.push_back(anlik);
    return *anlik;
}

bool etkin() {
    return e().contains(QStringLiteral("OMBREL_DURUM"));
}

std::optional<QString> ayar(const QString& ad) {
    if (!etkin()) return std::nullopt;
    auto it = e().constFind(ad);
    if (it == e().constEnd()) return std::nullopt;
    return *it;
}

QString provaRsync() {
    if (auto p = ayar(QStringLiteral("OMBREL_PROVA_RSYNC"))) return *p;
    return QStringLiteral("/usr/bin/rsync");
}

void testIcinSifirla() {
    std::lock_guard l(kilit);
    anlik.reset();
}

} // namespace Deneme
