#pragma once

#include "platform/rendererwatchdog.h"

#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

class CLessonRequestFilter;
class CPreviewPage;
class CPreviewState;
class QListWidget;
class QSplitter;
class QWebEngineProfile;
class QWebEngineView;

// The live preview: the learner's program rendered by the web engine above a list of its
// console messages. It renders half a second after the last change it is told of, and only
// while it is shown. A program whose scripts stop answering, that keeps the processor busy (its
// page or its workers) or takes too much memory, or whose renderer ends, is stopped and its page
// replaced; the program is not run again, in this window or after the lesson is opened again,
// until the learner changes it.
class CPreviewPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CPreviewPane)

public:
    // How long the program may keep its page from answering before it is stopped.
    static constexpr int kHangMilliseconds = 4000;
    // How much processor time its renderer may use or wait for in any 15 seconds: a busy loop
    // for about ten seconds, a few busy workers for less.
    static constexpr int kBusyMilliseconds = 10000;
    // The renderer's resident memory beyond which it is stopped (less on a small machine: a
    // quarter of the memory there is).
    static qint64 MemoryLimit();
    // The engine takes a page from memory up to 2 MB of address; the rest of a longer program
    // is left out.
    static constexpr qsizetype kMaxProgramBytes = 1500000;

    CPreviewPane(CPreviewState *state, QWidget *parent = nullptr);
    ~CPreviewPane() override;

    // Where the program comes from: its text, and the folder whose files it may use (empty for
    // none). Called at each render.
    void SetSource(std::function<QString()> text, std::function<QString()> folder);
    // The text changed: render once it has been still for half a second.
    void ScheduleUpdate();
    // Renders now if shown, otherwise when next shown.
    void UpdateNow();

    // The learner's zoom of the pane.
    void SetZoomFactor(qreal factor);
    // Whether a page wider than the pane is scaled down to fit it (else shown at the learner's
    // zoom, scrolled).
    void SetFitToWidth(bool fit);
    bool FitsToWidth() const { return m_fit; }
    // Made when the pane is first shown.
    QWebEngineView *View() const { return m_view; }
    QListWidget *MessageList() const { return m_list; }
    // The address the program is rendered at: the folder's index.html, as Run writes it.
    static QUrl BaseUrl(const QString &folder);

signals:
    // The learner chose a message of this editor line.
    void lineActivated(int line);
    // A render has been handed to the engine.
    void rendered();
    // The program was stopped and its page replaced.
    void pageStopped(CRendererWatchdog::Reason reason);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureView();
    void createPage();
    void replacePage(CRendererWatchdog::Reason reason);
    void onConsoleMessage(int level, const QString &message, int line, const QString &sourceId);
    void showMessages();
    void applyZoom();

    CPreviewState *m_state;
    CLessonRequestFilter *m_interceptor = nullptr;
    QWebEngineProfile *m_profile = nullptr;
    CPreviewPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    QListWidget *m_list = nullptr;
    QSplitter *m_splitter = nullptr;
    std::function<QString()> m_text;
    std::function<QString()> m_folder;
    QTimer m_delay;
    CRendererWatchdog *m_watchdog = nullptr;
    QString m_baseAddress;
    QString m_rendered; // the text last handed to the engine
    bool m_dirty = true;
    qreal m_zoom = 1.0;
    bool m_fit = true;
    int m_contentWidth = 0; // the page's width in CSS pixels, as it reported it
};
