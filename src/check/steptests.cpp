#include "check/steptests.h"

#include "platform/lessonrequestfilter.h"
#include "platform/rendererwatchdog.h"
#include "platform/webprofile.h"
#include "resources/texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <functional>
#include <utility>

namespace {
// How often the runner asks the page how far its tests are: the engine cannot hand back a
// promise's value, so the page keeps its results and the runner reads them.
constexpr int kPollMs = 30;
// What setHtml can take (it goes through a data: address, whose size the engine limits).
constexpr qsizetype kMaxProgramBytes = 1500000;
constexpr qint64 kMemoryLimitBytes = qint64(768) << 20;
// A page that answered none of the runner's questions for this long at the bound was held by the
// program; one that answered was waiting on a test that never settled.
constexpr qint64 kSilentMs = 1000;

QString helperSource()
{
    // Read once: the helper goes into every page.
    static const QString source = [] {
        QFile file(QStringLiteral(":/check/testhelper.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return source;
}

QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // "[...]" around the one string.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The page the tests run in: it shows the program it is given and nothing else, makes no windows,
// and is never shown.
class CTestPage final : public QWebEnginePage
{
public:
    CTestPage(QWebEngineProfile *profile, CLessonRequestFilter *filter, QObject *parent)
        : QWebEnginePage(profile, parent), m_filter(filter)
    {
        setUrlRequestInterceptor(filter);
        ApplyLessonPageSettings(settings());
        settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        // Animation frames come only to a page that counts as visible.
        setVisible(true);
        QWebEngineScript helper;
        helper.setName(QStringLiteral("bolto-step-tests"));
        helper.setInjectionPoint(QWebEngineScript::DocumentCreation);
        helper.setWorldId(QWebEngineScript::MainWorld);
        helper.setRunsOnSubFrames(false);
        helper.setSourceCode(helperSource());
        scripts().insert(helper);
    }

    void ShowProgram(const QString &html, const QUrl &baseUrl)
    {
        m_expectingProgram = true;
        setHtml(html, baseUrl);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame) {
            const bool own = m_expectingProgram;
            m_expectingProgram = false;
            return own;
        }
        return m_filter->IsAllowed(url);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    // The page's console is the tests' business (logs()); nothing of it goes to ours.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    {
    }

private:
    CLessonRequestFilter *m_filter;
    bool m_expectingProgram = false;
};
} // namespace

class CStepTesterPrivate
{
public:
    explicit CStepTesterPrivate(CStepTester *tester) : q(tester)
    {
        m_bound.setSingleShot(true);
        QObject::connect(&m_bound, &QTimer::timeout, q, [this] { onBound(); });
        m_poll.setInterval(kPollMs);
        QObject::connect(&m_poll, &QTimer::timeout, q, [this] { poll(); });
    }
    ~CStepTesterPrivate()
    {
        // A page answers what it was still asked with nothing as it goes: no run is under way
        // for those answers to continue.
        m_running = false;
        ++m_run;
        // Pages go before their profile.
        dropPage(false);
        for (const QPointer<CTestPage> &page : std::as_const(m_retired))
            delete page.data();
        delete m_profile;
    }

    void run(int page, const QString &program, const QString &folder, const QString &tests);
    void cancel();

    void ensurePage();
    // Ends the page's renderer when asked (it may be stuck), and lets the page go; the next run
    // makes a new one.
    void dropPage(bool endRenderer);
    void onLoading(const QWebEngineLoadingInfo &info);
    void onLoaded(bool ok);
    void onDefined(const QVariant &answer);
    void poll();
    void onBound();
    void onStopped(CRendererWatchdog::Reason reason);
    // The results the page reported last, as the verdict's.
    void takeResults(const QJsonObject &state);
    void finish(CTestVerdict::Outcome outcome, const QString &note = {});
    // Calls `then` with the page's answer if it comes while this run is still the one under way.
    void ask(const QString &script, std::function<void(const QVariant &)> then);

    CStepTester *q;
    int m_timeLimit = CStepTester::kDefaultTimeLimitMs;
    QWebEngineProfile *m_profile = nullptr;
    CLessonRequestFilter *m_filter = nullptr;
    CTestPage *m_page = nullptr;
    CRendererWatchdog *m_watchdog = nullptr;
    QList<QPointer<CTestPage>> m_retired;
    QTimer m_bound;
    QTimer m_poll;
    quint64 m_run = 0;
    bool m_running = false;
    bool m_started = false;
    bool m_asking = false;
    QElapsedTimer m_sinceAnswer;
    QString m_tests;
    QUrl m_base;
    QString m_pending; // the message of the test under way, as last reported
    CTestVerdict m_verdict;
};

void CStepTesterPrivate::ensurePage()
{
    if (m_page)
        return;
    if (!m_profile) {
        // Its own, off the record: a renderer stuck in a learner's loop is ended with nothing of
        // the tutorial's or the preview's in it.
        m_profile = new QWebEngineProfile();
        ConfineProfile(m_profile);
    }
    if (!m_filter)
        m_filter = new CLessonRequestFilter(QString(), q);
    m_page = new CTestPage(m_profile, m_filter, nullptr);
    QObject::connect(m_page, &QWebEnginePage::loadingChanged, q,
                     [this](const QWebEngineLoadingInfo &info) { onLoading(info); });
    CRendererWatchdog::Limits limits;
    // The run's own bound comes first; this one stops a renderer that holds too much memory or
    // ends by itself, and any that stays silent past the bound's time.
    limits.hangMs = std::max(m_timeLimit, 1000) + 1000;
    limits.memoryBytes = kMemoryLimitBytes;
    m_watchdog = new CRendererWatchdog(limits, m_page);
    m_watchdog->Watch(m_page);
    QObject::connect(m_watchdog, &CRendererWatchdog::stopped, q,
                     [this](CRendererWatchdog::Reason reason) { onStopped(reason); });
}

void CStepTesterPrivate::dropPage(bool endRenderer)
{
    if (!m_page)
        return;
    QObject::disconnect(m_page, nullptr, q, nullptr);
    QObject::disconnect(m_watchdog, nullptr, q, nullptr);
    if (endRenderer)
        m_watchdog->EndRenderer(CRendererWatchdog::Reason::Hung);
    else
        m_watchdog->Stop();
    // Later: the engine may still be in a call of the page's.
    m_retired.append(m_page);
    m_page->deleteLater();
    m_page = nullptr;
    m_watchdog = nullptr;
    m_retired.removeAll(nullptr);
}

void CStepTesterPrivate::run(int page, const QString &program, const QString &folder,
                             const QString &tests)
{
    cancel();
    ++m_run;
    m_running = true;
    m_started = false;
    m_asking = false;
    m_pending.clear();
    m_tests = tests;
    m_verdict = CTestVerdict();
    m_verdict.page = page;
    m_verdict.program = program;
    m_bound.start(m_timeLimit);
    if (tests.trimmed().isEmpty())
        return finish(CTestVerdict::Outcome::Broken, qs(Str::StepTestsNone));
    if (program.toUtf8().size() > kMaxProgramBytes)
        return finish(CTestVerdict::Outcome::Broken, qs(Str::StepTestsTooLarge));
    ensurePage();
    m_filter->SetAllowedFolder(folder);
    m_base = folder.isEmpty()
                 ? QUrl(QStringLiteral("about:blank"))
                 : QUrl::fromLocalFile(QDir(folder).absoluteFilePath(QStringLiteral("index.html")));
    m_sinceAnswer.start();
    m_watchdog->Start();
    m_page->ShowProgram(program, m_base);
}

void CStepTesterPrivate::cancel()
{
    if (!m_running)
        return;
    // The page may be anywhere in the program or a test, or stuck there: a new one is surer than
    // waiting for this one to load something else.
    dropPage(true);
    finish(CTestVerdict::Outcome::Cancelled);
}

void CStepTesterPrivate::ask(const QString &script, std::function<void(const QVariant &)> then)
{
    QPointer<CStepTester> self(q);
    const quint64 run = m_run;
    m_page->runJavaScript(script, QWebEngineScript::MainWorld,
                          [self, this, run, then = std::move(then)](const QVariant &answer) {
                              if (!self || !m_running || m_run != run)
                                  return;
                              m_sinceAnswer.start();
                              then(answer);
                          });
}

void CStepTesterPrivate::onLoading(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    // A program that sends its page elsewhere while it loads ends its own load with the refused
    // address's: no other end comes, and the program is on the page as far as it got.
    const bool own = info.url().scheme() == QLatin1String("data") || info.url() == m_base;
    onLoaded(!own || info.status() != QWebEngineLoadingInfo::LoadFailedStatus);
}

void CStepTesterPrivate::onLoaded(bool ok)
{
    if (!m_running || m_started)
        return;
    if (!ok)
        return finish(CTestVerdict::Outcome::Broken, qs(Str::StepTestsNotLoaded));
    m_started = true;
    // The tests get the helpers as arguments, so the program's globals of the same names stay
    // as they are. A text that does not parse gives no answer at all.
    const QString define =
        QStringLiteral("(function () { try { return window.__boltoStepTests.define("
                       "function (check, $, $$, text, style, click, key, wait, frames, pixel, "
                       "logs, errors, source) {\n%1\n}, %2) && window.__boltoStepTests.start(); }"
                       " catch (e) { return String(e); } })()")
            .arg(m_tests, jsonString(m_verdict.program));
    ask(define, [this](const QVariant &answer) { onDefined(answer); });
}

void CStepTesterPrivate::onDefined(const QVariant &answer)
{
    if (answer.typeId() == QMetaType::Bool && answer.toBool()) {
        // Started with their definition; tests that need no waiting are done by the first
        // question.
        m_poll.start();
        poll();
        return;
    }
    if (answer.typeId() == QMetaType::QString)
        return finish(CTestVerdict::Outcome::Broken,
                      qs(Str::StepTestsNotRun).arg(answer.toString()));
    ask(QStringLiteral("window.__boltoStepTests.syntaxError(%1)").arg(jsonString(m_tests)),
        [this](const QVariant &error) {
            const QString why = error.toString();
            finish(CTestVerdict::Outcome::Broken,
                   qs(Str::StepTestsSyntax).arg(why.isEmpty() ? QStringLiteral("?") : why));
        });
}

void CStepTesterPrivate::poll()
{
    if (m_asking)
        return;
    m_asking = true;
    ask(QStringLiteral("window.__boltoStepTests.poll()"), [this](const QVariant &answer) {
        m_asking = false;
        const QJsonObject state = QJsonDocument::fromJson(answer.toString().toUtf8()).object();
        const QString phase = state.value(QLatin1String("state")).toString();
        m_pending = state.value(QLatin1String("currentMessage")).toString();
        takeResults(state);
        if (phase == QLatin1String("broken")) {
            finish(CTestVerdict::Outcome::Broken, qs(Str::StepTestsNone));
        } else if (phase == QLatin1String("done")) {
            const bool failed =
                std::any_of(m_verdict.results.cbegin(), m_verdict.results.cend(),
                            [](const CTestResult &result) { return !result.passed; });
            finish(failed ? CTestVerdict::Outcome::Failed : CTestVerdict::Outcome::Passed);
        }
    });
}

void CStepTesterPrivate::takeResults(const QJsonObject &state)
{
    m_verdict.results.clear();
    const QJsonArray results = state.value(QLatin1String("results")).toArray();
    for (const QJsonValue &value : results) {
        const QJsonObject result = value.toObject();
        CTestResult test;
        test.message = result.value(QLatin1String("message")).toString();
        test.passed = result.value(QLatin1String("passed")).toBool();
        test.detail = result.value(QLatin1String("detail")).toString();
        m_verdict.results.append(test);
    }
}

void CStepTesterPrivate::onBound()
{
    if (!m_running)
        return;
    // A page that still answers is waiting on a test; one that does not is held by the program.
    const bool answering = m_started && !m_pending.isEmpty() && m_sinceAnswer.elapsed() < kSilentMs;
    const QString note =
        answering ? qs(Str::StepTestsTimeout).arg(m_pending) : qs(Str::StepTestsEndless);
    dropPage(true);
    finish(CTestVerdict::Outcome::Stopped, note);
}

void CStepTesterPrivate::onStopped(CRendererWatchdog::Reason reason)
{
    if (!m_page)
        return;
    // The renderer is gone already; the page is of no more use.
    dropPage(false);
    if (!m_running)
        return;
    const char *note = reason == CRendererWatchdog::Reason::Memory    ? Str::StepTestsMemory
                       : reason == CRendererWatchdog::Reason::Crashed ? Str::StepTestsEnded
                                                                      : Str::StepTestsEndless;
    finish(CTestVerdict::Outcome::Stopped, qs(note));
}

void CStepTesterPrivate::finish(CTestVerdict::Outcome outcome, const QString &note)
{
    m_running = false;
    m_bound.stop();
    m_poll.stop();
    if (m_watchdog)
        m_watchdog->Stop();
    m_verdict.outcome = outcome;
    m_verdict.note = note;
    // Never from within Run or Cancel: whoever started the run is not called back from inside
    // its own call, and verdicts arrive in the order their runs were made.
    QTimer::singleShot(0, q, [tester = q, verdict = std::exchange(m_verdict, CTestVerdict())] {
        emit tester->finished(verdict);
    });
}

CStepTester::CStepTester(QObject *parent)
    : QObject(parent), d(std::make_unique<CStepTesterPrivate>(this))
{
}

CStepTester::~CStepTester() = default;

void CStepTester::SetTimeLimit(int milliseconds)
{
    d->m_timeLimit = std::max(1, milliseconds);
}

void CStepTester::Run(int page, const QString &program, const QString &folder, const QString &tests)
{
    d->run(page, program, folder, tests);
}

void CStepTester::Cancel()
{
    d->cancel();
}

bool CStepTester::IsRunning() const
{
    return d->m_running;
}
