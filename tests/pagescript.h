#pragma once

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPoint>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

// What a script in the page evaluates to, once the engine answers; null if it does not in time.
inline QVariant RunInPage(QWebEnginePage *page, const QString &script, int timeout)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    return QTest::qWaitFor([&done] { return done; }, timeout) ? result : QVariant();
}

// Runs `start` and waits for the end of the load of `url` in `page`, however it ends (loaded,
// failed or stopped); false if it does not end in time. The page before may still end a load of
// its own meanwhile, and one who went on at any load's end went on a page too early.
inline bool LoadEnds(QWebEnginePage *page, const QUrl &url, const std::function<void()> &start,
                     int timeout)
{
    bool ended = false;
    // An event loop of its own: QTest::qWaitFor would look only between the engine's events.
    QEventLoop loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    QObject::connect(
        page, &QWebEnginePage::loadingChanged, &loop, [&](const QWebEngineLoadingInfo &info) {
            if (info.url() == url && info.status() != QWebEngineLoadingInfo::LoadStartedStatus) {
                ended = true;
                loop.quit();
            }
        });
    start();
    if (!ended)
        loop.exec();
    return ended;
}

// True in the page once the engine has painted it. Until then it shows the page before (when both
// are of one folder) and drops clicks: a learner sees the new page, and its links, only then.
inline QString PagePaintedScript()
{
    return QStringLiteral("(performance.getEntriesByType('paint').length > 0)");
}

// Where the learner clicks the first element `selector` finds, in the view's own coordinates,
// once it is scrolled into view; null when there is no such element.
inline QPoint ElementPoint(QWebEngineView *view, const QString &selector, int timeout)
{
    const QString quoted =
        QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact));
    const QVariantList xy =
        RunInPage(view->page(),
                  QStringLiteral("(function () { var e = document.querySelector(%1[0]);"
                                 " if (!e) return null; e.scrollIntoView({block: 'center'});"
                                 " var r = e.getBoundingClientRect();"
                                 " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                      .arg(quoted),
                  timeout)
            .toList();
    if (xy.size() != 2)
        return {};
    const qreal zoom = view->zoomFactor();
    return QPointF(xy[0].toDouble() * zoom, xy[1].toDouble() * zoom).toPoint();
}
