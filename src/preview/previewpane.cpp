#include "preview/previewpane.h"

#include "platform/lessonrequestfilter.h"
#include "preview/previewpage.h"
#include "preview/previewstate.h"
#include "resources/texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <unistd.h>

namespace {
constexpr int kDelayMilliseconds = 500;
constexpr qint64 kMemoryLimitBytes = qint64(768) << 20;
// Programs that were stopped, by a digest of their text, newest last: a lesson opened again
// brings its program back, which must not run again until the learner changes it.
constexpr char kStoppedKey[] = "Preview/StoppedPrograms";
constexpr int kStoppedKept = 20;

QSettings settings()
{
    return QSettings(qs(Str::SettingsOrganization), qs(Str::AppName));
}

QString digestOf(const QString &program)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool wasStopped(const QString &program)
{
    return settings().value(QLatin1String(kStoppedKey)).toStringList().contains(digestOf(program));
}

void noteStopped(const QString &program)
{
    QSettings s = settings();
    QStringList stopped = s.value(QLatin1String(kStoppedKey)).toStringList();
    stopped.removeAll(digestOf(program));
    stopped.append(digestOf(program));
    s.setValue(QLatin1String(kStoppedKey),
               stopped.mid(std::max<qsizetype>(0, stopped.size() - kStoppedKept)));
}

const char *stoppedText(CRendererWatchdog::Reason reason)
{
    switch (reason) {
    case CRendererWatchdog::Reason::Busy:
        return Str::PreviewStoppedBusy;
    case CRendererWatchdog::Reason::Memory:
        return Str::PreviewStoppedMemory;
    case CRendererWatchdog::Reason::Crashed:
        return Str::PreviewStoppedEnded;
    case CRendererWatchdog::Reason::Hung:
        break;
    }
    return Str::PreviewStopped;
}

// The first lines of `text` that fit in `limit` bytes of UTF-8, and how many lines that is.
QString fittingLines(const QString &text, qsizetype limit, int &lines)
{
    lines = 0;
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        qsizetype next = text.indexOf(QLatin1Char('\n'), end);
        next = next < 0 ? text.size() : next + 1;
        bytes += QStringView(text).mid(end, next - end).toUtf8().size();
        if (bytes > limit)
            break;
        end = next;
        ++lines;
    }
    return text.left(end);
}
} // namespace

CPreviewPane::CPreviewPane(CPreviewState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setAccessibleName(qs(Str::NamePreview));
    m_interceptor = new CLessonRequestFilter(QString(), this);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_list = new QListWidget(m_splitter);
    m_list->setAccessibleName(qs(Str::NamePreviewMessages));
    m_list->setWordWrap(true);
    m_splitter->addWidget(m_list);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    m_delay.setSingleShot(true);
    m_delay.setInterval(kDelayMilliseconds);
    connect(&m_delay, &QTimer::timeout, this, &CPreviewPane::UpdateNow);
    CRendererWatchdog::Limits limits;
    limits.hangMs = kHangMilliseconds;
    limits.busyMs = kBusyMilliseconds;
    limits.memoryBytes = MemoryLimit();
    m_watchdog = new CRendererWatchdog(limits, this);
    connect(m_watchdog, &CRendererWatchdog::stopped, this, &CPreviewPane::replacePage);
    connect(m_state, &CPreviewState::changed, this, &CPreviewPane::showMessages);
    auto activate = [this](QListWidgetItem *item) {
        const int line = item ? item->data(Qt::UserRole).toInt() : 0;
        if (line > 0)
            emit lineActivated(line);
    };
    connect(m_list, &QListWidget::itemClicked, this, activate);
    connect(m_list, &QListWidget::itemActivated, this, activate);
}

CPreviewPane::~CPreviewPane()
{
    m_watchdog->Watch(nullptr);
    // Pages go before their profile, a replaced one waiting for its deletion too.
    delete m_view;
    m_view = nullptr;
    qDeleteAll(findChildren<CPreviewPage *>(Qt::FindDirectChildrenOnly));
    m_page = nullptr;
}

void CPreviewPane::ensureView()
{
    // Made when first shown: an engine profile and page at start-up would delay the tutorial's
    // first page for a pane most learners open later, if at all.
    if (m_view)
        return;
    m_profile = CreatePreviewProfile(this);
    m_view = new QWebEngineView;
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setAccessibleName(qs(Str::NamePreview));
    m_splitter->insertWidget(0, m_view);
    m_view->installEventFilter(this);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    // The splitter shares its room by the panes' size hints, where the view asks for nothing and
    // the list for all: the program would get no room at all. It gets three quarters, and a
    // drag can make it small but never hide it.
    m_splitter->setCollapsible(0, false);
    const int room = std::max(m_splitter->height(), 4);
    m_splitter->setSizes({room * 3 / 4, room - room * 3 / 4});
    createPage();
}

void CPreviewPane::createPage()
{
    m_page = CreatePreviewPage(m_profile, m_interceptor, this);
    connect(m_page, &CPreviewPage::consoleMessage, this, &CPreviewPane::onConsoleMessage);
    connect(m_page, &CPreviewPage::navigationRefused, this, [this](const QUrl &url) {
        m_state->Add(CPreviewState::Notice, 0,
                     qs(Str::PreviewRefused).arg(url.toDisplayString().left(200)));
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, &CPreviewPane::applyZoom);
    connect(m_page, &CPreviewPage::contentWidth, this, [this](int width) {
        m_contentWidth = width;
        applyZoom();
    });
    // The profile is the preview's own, so its renderer serves no other page: ending it ends
    // only the learner's program.
    m_watchdog->Watch(m_page);
    m_view->setPage(m_page);
    m_contentWidth = 0;
    applyZoom();
}

void CPreviewPane::replacePage(CRendererWatchdog::Reason reason)
{
    // What the learner typed while the page hung waits for their next change, so the notice
    // stays in view instead of the same program starting over at once; a lesson opened again
    // does not start it either. The program stopped is the one rendered last (what was typed
    // meanwhile never ran).
    m_delay.stop();
    const QString stopped = m_rendered;
    if (m_text)
        m_rendered = m_text().remove(QLatin1Char('\r'));
    m_dirty = false;
    noteStopped(stopped);
    noteStopped(m_rendered);
    CPreviewPage *old = m_page;
    disconnect(old, nullptr, this, nullptr);
    createPage();
    old->deleteLater();
    m_state->Clear();
    m_state->Add(CPreviewState::Notice, 0, qs(stoppedText(reason)));
    emit pageStopped(reason);
}

qint64 CPreviewPane::MemoryLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const qint64 quarter = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / 4 : 0;
    return quarter > 0 ? std::min(kMemoryLimitBytes, quarter) : kMemoryLimitBytes;
}

void CPreviewPane::SetSource(std::function<QString()> text, std::function<QString()> folder)
{
    m_text = std::move(text);
    m_folder = std::move(folder);
    ScheduleUpdate();
}

void CPreviewPane::ScheduleUpdate()
{
    m_dirty = true;
    m_delay.start();
}

QUrl CPreviewPane::BaseUrl(const QString &folder)
{
    return folder.isEmpty()
               ? QUrl(QStringLiteral("about:blank"))
               : QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("index.html")));
}

void CPreviewPane::UpdateNow()
{
    m_delay.stop();
    if (!isVisible() || !m_text)
        return;
    QString text = m_text();
    text.remove(QLatin1Char('\r'));
    // A stopped program stays stopped until the learner changes it.
    if (!m_dirty && text == m_rendered)
        return;
    m_dirty = false;
    m_rendered = text;
    if (wasStopped(text)) {
        m_state->Clear();
        m_state->Add(CPreviewState::Notice, 0, qs(Str::PreviewNotRun));
        return;
    }
    const QString folder = m_folder ? m_folder() : QString();
    const QUrl base = BaseUrl(folder);
    m_baseAddress = base.toString();
    m_interceptor->SetAllowedFolder(folder);

    int lines = 0;
    const QString shown = fittingLines(text, kMaxProgramBytes, lines);
    m_state->Clear();
    if (shown.size() < text.size())
        m_state->Add(CPreviewState::Notice, 0, qs(Str::PreviewTooLarge).arg(lines));
    ensureView();
    m_page->ShowProgram(shown, base);
    // A page that has not answered since an earlier render keeps its count: a learner typing on
    // must not keep a stuck program alive.
    m_watchdog->Start();
    emit rendered();
}

void CPreviewPane::SetZoomFactor(qreal factor)
{
    m_zoom = factor;
    applyZoom();
}

void CPreviewPane::SetFitToWidth(bool fit)
{
    m_fit = fit;
    applyZoom();
}

void CPreviewPane::applyZoom()
{
    // A view without its page would make one of the engine's default profile to zoom.
    if (!m_view || !m_page)
        return;
    // The engine zooms from a quarter up; a page that grows with its window cannot shrink it
    // further. A page scaled down may still be taller than the pane: its scroll bar keeps room.
    constexpr qreal kSmallest = 0.25;
    constexpr int kScrollBar = 16;
    qreal zoom = m_zoom;
    const int room = m_view->width() - kScrollBar;
    if (m_fit && m_contentWidth > 0 && room > 0 && m_contentWidth * zoom > m_view->width())
        zoom = std::max(kSmallest, qreal(room) / m_contentWidth);
    // Set each time: a new page may start at the engine's own zoom.
    m_view->setZoomFactor(zoom);
}

bool CPreviewPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        applyZoom();
    return QWidget::eventFilter(watched, event);
}

void CPreviewPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureView();
    if (m_dirty)
        QMetaObject::invokeMethod(this, &CPreviewPane::UpdateNow, Qt::QueuedConnection);
}

void CPreviewPane::onConsoleMessage(int level, const QString &message, int line,
                                    const QString &sourceId)
{
    // The program is the page's own text, so its lines are the editor's lines. Messages from the
    // lesson's other files name their file instead.
    const bool own = sourceId.isEmpty() || sourceId == m_baseAddress ||
                     sourceId.startsWith(QLatin1String("data:"));
    const CPreviewState::Level kind =
        level == QWebEnginePage::ErrorMessageLevel     ? CPreviewState::Error
        : level == QWebEnginePage::WarningMessageLevel ? CPreviewState::Warning
                                                       : CPreviewState::Info;
    if (own) {
        m_state->Add(kind, line, message, ExplainPreviewMessage(message, m_rendered, line));
    } else {
        const QString file = QFileInfo(QUrl(sourceId).path()).fileName();
        m_state->Add(kind, 0, QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message),
                     ExplainPreviewMessage(message, {}, 0, file));
    }
}

void CPreviewPane::showMessages()
{
    // Messages are only ever added, repeated at the end or cleared: a program that logs every
    // frame costs one item, not the whole list.
    const QList<CPreviewState::Message> &messages = m_state->Messages();
    if (messages.size() < m_list->count())
        m_list->clear();
    for (qsizetype i = std::max<qsizetype>(m_list->count() - 1, 0); i < messages.size(); ++i) {
        const CPreviewState::Message &message = messages.at(i);
        const QString text = PreviewMessageText(message);
        QListWidgetItem *item =
            i < m_list->count() ? m_list->item(int(i)) : new QListWidgetItem(m_list);
        if (item->text() == text)
            continue;
        item->setText(text);
        item->setToolTip(message.text);
        item->setData(Qt::UserRole, message.line);
        item->setForeground(QBrush());
        item->setFont(m_list->font());
        switch (message.level) {
        case CPreviewState::Error:
            item->setForeground(QColor(200, 0, 0));
            break;
        case CPreviewState::Warning:
            item->setForeground(QColor(160, 96, 0));
            break;
        case CPreviewState::Notice: {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            break;
        }
        default:
            break;
        }
    }
}
