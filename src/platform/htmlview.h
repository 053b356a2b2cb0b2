#pragma once

// The web-browser control under the tutorial pane. Its page is confined to one folder (see
// CConfinedPage): navigations that lead out of it are refused, and a web link the learner clicks
// opens in the desktop's browser. Every navigation that proceeds, the pane's own, followed links
// and those of frames inside a page, is reported to OnBeforeNavigate2 first. Key and mouse input
// meant for the view or any widget inside it passes PreTranslateMessage first. The browser's own
// context menu never shows.
//
// A page whose scripts stop answering, or whose renderer ends (out of memory, a crash), is
// replaced by a notice with a link that loads it again; a page asked for while the one shown
// does not answer ends that one first, so opening another page always works.

#include "frame/cmdtarget.h"
#include "platform/rendererwatchdog.h"

#include <QUrl>
#include <QWebEngineView>

#include <functional>

class CHtmlView : public QWebEngineView, public CView
{
    Q_OBJECT

public:
    explicit CHtmlView(QWidget *parent = nullptr);

    // Shows a local file (a plain path) or a URL.
    void Navigate2(const QString &target);
    // The address Navigate2 loads for `target`.
    static QUrl TargetUrl(const QString &target);

    // The folder whose files the page may show (resolved here); empty allows only the start page.
    void ConfineTo(const QString &folder);
    // Shows a notice of the program's own instead of a page (see CHtmlPage::ShowNotice).
    void ShowNotice(const QString &title, const QStringList &lines);

    // Called before every navigation with the URL as text (a local file as a file URL). The
    // pane's own notices are no navigation.
    virtual void OnBeforeNavigate2(const QString &url);
    // Links the notice of a stopped page carries besides the one that loads it again (HTML).
    virtual QStringList NoticeLinks(const QUrl &page);
    // A followed link, offered before any other check: true takes it over and the page stays
    // where it is. `byLearner` says whether a click or key of the learner's led to it, rather than
    // a script of the page's own.
    virtual bool OnFollowLink(const QUrl &url, bool byLearner);

    // Sees every key and mouse event meant for the view or a widget inside it, once, before that
    // widget does; true keeps the event from it.
    virtual bool PreTranslateMessage(QEvent *event);

    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdUI(CCmdUI &ui) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The page was stopped and a notice stands in its place.
    void pageStopped(CRendererWatchdog::Reason reason);

private:
    void setupSettings();
    void setupWatchdog();
    void watch(QObject *object);
    // Shows something new in the page: at once, or once a page that does not answer is ended.
    void replacePage(std::function<void()> show);
    void onRendererStopped(CRendererWatchdog::Reason reason);

    CRendererWatchdog *m_watchdog = nullptr;
    // What was last asked for, and when: a page that stopped answering before it could be shown
    // is replaced by it rather than by the notice.
    std::function<void()> m_lastRequest;
    QElapsedTimer m_sinceRequest;
    // The notice of a stopped page is shown: clicks go to its link, not to the pane's copying.
    bool m_stoppedNotice = false;
};
