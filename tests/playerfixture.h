#pragma once

// The whole program as a learner starts it, in a program folder of its own: what the build puts
// beside the program is copied there (so Run writes into the copy, never into the build tree),
// the message boxes and menus it would show are noted instead, and the window is the one
// CHTML5App opens for its command line. Beside it, what the tests that play a lesson wait for:
// a tutorial page known to have loaded, and the message a finished lesson shows.

#include "app/html5app.h"
#include "app/paths.h"
#include "frame/mainframe.h"
#include "pagescript.h"
#include "platform/messagebox.h"
#include "platform/popupmenu.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include "lesson/bolto.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

class PlayerFixture
{
public:
    static constexpr int kTimeout = 60000;

    PlayerFixture()
    {
        SetProgramDirectoryOverride(m_dir.path().toStdString() + '/');
        SetMessageBoxHook([this](const QString &text, unsigned) {
            messages << text;
            return IDOK;
        });
        SetPopupMenuHook([this](const PopupMenuResource &menu, const QPoint &) {
            menus << menu.id;
            return menuAnswer;
        });
    }
    ~PlayerFixture()
    {
        stop();
        SetMessageBoxHook({});
        SetPopupMenuHook({});
        SetProgramDirectoryOverride({});
    }
    PlayerFixture(const PlayerFixture &) = delete;
    PlayerFixture &operator=(const PlayerFixture &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString folder() const { return m_dir.path(); }

    bool writeFile(const QString &relative, const QByteArray &bytes) const
    {
        QFile file(path(relative));
        return QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly) &&
               file.write(bytes) == bytes.size();
    }

    // Copies files and whole folders, named as the build lays them out beside the program.
    bool copyFromBuild(const QStringList &names) const
    {
        const QDir bin(qEnvironmentVariable("BOLTO_BIN_DIR"));
        QStringList files;
        for (const QString &name : names) {
            if (!QFileInfo(bin.filePath(name)).isDir()) {
                files << name;
                continue;
            }
            QDirIterator it(bin.filePath(name), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << bin.relativeFilePath(it.next());
        }
        for (const QString &file : files) {
            if (!QDir().mkpath(QFileInfo(path(file)).path()) ||
                !QFile::copy(bin.filePath(file), path(file))) {
                qWarning("cannot copy %s", qPrintable(file));
                return false;
            }
        }
        return true;
    }

    // The browser the learner chose once: a script that notes a line per start in browserLog,
    // its arguments after their count, separated by '|'.
    bool installBrowser()
    {
        const QString browser = path("browser.sh");
        browserLog = path("browser.log");
        QFile script(browser);
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("#!/bin/sh\nline=\"$#\"\nfor a in \"$@\"; do line=\"$line|$a\"; done\n"
                     "printf '%s\\n' \"$line\" >> '" +
                     browserLog.toUtf8() + "'\n");
        script.close();
        QSettings(qs(Str::SettingsOrganization), qs(Str::AppName))
            .setValue("Bolto/WebGLBrowser", browser);
        return script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    // The program started with `arguments`, its window active. False when it would not start.
    bool start(const QStringList &arguments, QSize size = QSize())
    {
        stop();
        m_app = std::make_unique<CHTML5App>();
        if (!m_app->InitInstance(arguments))
            return false;
        if (size.isValid())
            frame()->resize(size);
        frame()->activateWindow();
        return QTest::qWaitForWindowActive(frame());
    }
    // Closes the window as the learner does, so that what it saves on closing is saved.
    void stop()
    {
        if (!m_app)
            return;
        if (frame())
            frame()->close();
        m_app.reset();
    }

    CHTML5App *app() const { return m_app.get(); }
    CMainFrame *frame() const { return m_app->m_mainFrame; }
    CProgrammingView *editor() const { return frame()->m_editorView; }
    CHTML5View *tutorial() const { return frame()->m_tutorialView; }
    QVariant evaluate(const QString &script, int timeout = kTimeout) const
    {
        return RunInPage(tutorial()->page(), script, timeout);
    }

    QStringList messages;
    QList<int> menus;
    int menuAnswer = 0;
    QString browserLog;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CHTML5App> m_app;
};

// Page `page` is the current page, its document has loaded and shows.
inline bool TutorialPageReady(CHTML5View *tutorial, int page, int timeout)
{
    const QString script = QStringLiteral("location.pathname.endsWith('/index%1.html') &&"
                                          " document.readyState === 'complete' && %2")
                               .arg(page)
                               .arg(PagePaintedScript());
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
