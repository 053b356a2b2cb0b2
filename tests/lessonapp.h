#pragma once

// The real program on a lesson, as a learner starts it: the application with its window shown
// and active, a tutorial page known to have loaded, and the message a finished lesson shows.

#include "app/html5app.h"
#include "frame/mainframe.h"
#include "lesson/bolto.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QTest>
#include <QWebEnginePage>

#include <memory>

inline bool StartLessonApp(std::unique_ptr<CHTML5App> &app, const QString &lesson)
{
    app = std::make_unique<CHTML5App>();
    if (!app->InitInstance({lesson}))
        return false;
    app->m_mainFrame->resize(1000, 700);
    app->m_mainFrame->activateWindow();
    return QTest::qWaitForWindowActive(app->m_mainFrame);
}

inline void StopLessonApp(std::unique_ptr<CHTML5App> &app)
{
    if (!app)
        return;
    if (app->m_mainFrame)
        app->m_mainFrame->close();
    app.reset();
}

// Page `page` is the current page and its document has loaded.
inline bool TutorialPageReady(CHTML5View *tutorial, int page, int timeout)
{
    const QString script = QStringLiteral("location.pathname.endsWith('/index%1.html') &&"
                                          " document.readyState === 'complete'")
                               .arg(page);
    return QTest::qWaitFor(
        [&] {
            if (theLesson.m_currentPage != page)
                return false;
            bool ready = false;
            bool done = false;
            tutorial->page()->runJavaScript(script, [&](const QVariant &value) {
                ready = value.toBool();
                done = true;
            });
            return QTest::qWaitFor([&] { return done; }, timeout) && ready;
        },
        timeout);
}

// The lesson's end is the one message a learner who pastes every step meets.
inline bool IsLessonFinishedMessage(const QString &message)
{
    return message.startsWith(qs(Str::LessonFinished).section(QLatin1Char('\n'), 0, 0));
}

inline QStringList WithoutLessonFinished(QStringList messages)
{
    messages.removeIf(IsLessonFinishedMessage);
    return messages;
}
