#pragma once
// Work of a view off its thread: a piece of work runs on Qt's global thread pool and its answer
// comes back on the thread the view lives on, only while the view lives and only while no newer
// request of the same kind made it stale.

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

// A view holds one as a member per kind of request (made on the view's thread); its destruction
// with the view drops every answer still to come. Not copyable, not movable.
class ArkaIs {
public:
    // The work runs on `havuz` (a view's own pool bounds how many run at once; it must outlive
    // this object).
    explicit ArkaIs(QThreadPool* havuz = QThreadPool::globalInstance()) : havuz_(havuz) {}
    ArkaIs(const ArkaIs&) = delete;
    ArkaIs& operator=(const ArkaIs&) = delete;

    // Runs `is` (no arguments, a result other than void) on the pool, then `son(result)` on the
    // thread this object was made on, unless `eskit` or `yerineBaslat` came in between or this
    // object is gone. Several requests started one after the other all answer. `is` must hold
    // copies of what it reads, never the view. Called on the thread this object was made on.
    template <class Is, class Son> void baslat(Is is, Son son) {
        const quint64 kusak = kusak_;
        gonder(havuz_, &baglam_, std::move(is), [this, kusak, son = std::move(son)](auto&& sonuc) mutable {
            if (kusak == kusak_) son(std::forward<decltype(sonuc)>(sonuc));
        });
    }

    // A new request in place of the earlier ones: their answers are dropped, this one's lands.
    template <class Is, class Son> void yerineBaslat(Is is, Son son) {
        eskit();
        baslat(std::move(is), std::move(son));
    }

    // The answers of every request started so far are dropped (the work itself runs to its end).
    void eskit() { ++kusak_; }

    // One request without a generation: `son(result)` runs on the thread of `sahip` while `sahip`
    // lives, for an answer that belongs to an object other than the view (a model that outlives
    // the window). Called on the thread of `sahip`.
    template <class Is, class Son> static void calistir(QObject* sahip, Is is, Son son) {
        gonder(QThreadPool::globalInstance(), sahip, std::move(is), std::move(son));
    }

    // Work whose answer no one takes: `is` (no arguments) runs on Qt's global pool and whatever it
    // gives is dropped, a failure too. `is` must hold copies of what it reads.
    template <class Is> static void cevapsizCalistir(Is is) {
        QThreadPool::globalInstance()->start([is = std::move(is)]() mutable { (void)is(); });
    }

private:
    template <class Is, class Son> static void gonder(QThreadPool* havuz, QObject* sahip, Is is, Son son) {
        using Sonuc = std::invoke_result_t<Is>;
        static_assert(!std::is_void_v<Sonuc>, "the work gives a result");
        // The watcher deletes itself once the work is done; the answer's connection goes with
        // `sahip`, so an answer to a destroyed object is never delivered. Work taken off the pool
        // before it ran (QThreadPool::clear) gives no result and no answer.
        auto* izleyici = new QFutureWatcher<Sonuc>();
        QObject::connect(izleyici, &QFutureWatcherBase::finished, sahip,
                         [izleyici, son = std::move(son)]() mutable {
                             if (izleyici->future().resultCount() > 0) son(izleyici->result());
                         });
        QObject::connect(izleyici, &QFutureWatcherBase::finished, izleyici, &QObject::deleteLater);
        auto soz = std::make_shared<QPromise<Sonuc>>();
        izleyici->setFuture(soz->future());
        soz->start();
        havuz->start([soz, is = std::move(is)]() mutable {
            soz->addResult(is());
            soz->finish();
        });
    }

    QThreadPool* havuz_;
    QObject baglam_; // the answers' context, on the thread this object was made on
    quint64 kusak_ = 0;
};
