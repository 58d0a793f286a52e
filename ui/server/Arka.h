#pragma once
// Work of the server windows off the main thread: a piece of work runs on Qt's global thread pool
// and its result comes back to a continuation on the thread of a context object. The continuation
// never runs once that object is gone, so a view passes itself, and work whose outcome must land
// even after its window closed passes the model.

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

namespace Arka {

// Runs `is` (no arguments, a result other than void) off the calling thread, then `son(result)` on
// the thread of `baglam`. `is` must hold copies of what it reads, never the view.
template <class Is, class Son> void calistir(QObject* baglam, Is is, Son son) {
    using Sonuc = std::invoke_result_t<Is>;
    auto* izleyici = new QFutureWatcher<Sonuc>(baglam);
    QObject::connect(izleyici, &QFutureWatcherBase::finished, baglam,
                     [izleyici, son = std::move(son)]() mutable {
                         son(izleyici->result());
                         izleyici->deleteLater();
                     });
    izleyici->setFuture(QtConcurrent::run(std::move(is)));
}

} // namespace Arka
