#include "preview/previewpage.h"

#include "platform/lessonrequestfilter.h"
#include "platform/webprofile.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {
// The engine tells the page nothing of a picture, script or style sheet it could not load, so
// the page watches for them itself and says so on the console, naming the file as the program
// wrote it. Its messages carry this source name.
const char kLoadWatchSource[] = "bolto-load-watch";

// A script of the page's application world, made before the page's own; its console messages
// carry `source` as their source name.
QWebEngineScript applicationScript(const char *source, const QString &code)
{
    QWebEngineScript script;
    script.setName(QString::fromLatin1(source));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setSourceCode(code + QStringLiteral("\n//# sourceURL=") + QString::fromLatin1(source));
    return script;
}

QWebEngineScript loadWatchScript()
{
    return applicationScript(kLoadWatchSource,
                             QStringLiteral(R"JS(window.addEventListener('error', function (e) {
  var t = e.target;
  if (!t || t === window || !t.getAttribute) return;
  var name = t.getAttribute('src') || t.getAttribute('href');
  if (name) console.error('Failed to load resource: ' + name);
}, true);)JS"));
}

// Reports the page's width whenever it changes (a canvas made by the program, a resize), so the
// pane can scale a page wider than itself to fit. The arrows and the space bar scroll a page
// that is taller than the pane, while the program meant them for itself (a game): they do not,
// except in the page's own text fields and buttons.
const char kFitSource[] = "bolto-fit";
const char kFitPrefix[] = "bolto-fit:";

QWebEngineScript fitScript()
{
    return applicationScript(kFitSource, QStringLiteral(R"JS((function () {
var last = -1;
function report() {
  var d = document.documentElement;
  if (!d) return;
  var w = Math.max(d.scrollWidth, document.body ? document.body.scrollWidth : 0);
  if (w !== last) { last = w; console.log('%1' + w); }
}
window.addEventListener('load', report);
window.addEventListener('resize', report);
setInterval(report, 300);
var keys = { ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1, ' ': 1 };
window.addEventListener('keydown', function (e) {
  var t = e.target;
  if (!keys[e.key] || (t && (t.isContentEditable ||
      /^(INPUT|TEXTAREA|SELECT|BUTTON)$/.test(t.tagName || '')))) return;
  e.preventDefault();
});
})();)JS")
                                             .arg(QString::fromLatin1(kFitPrefix)));
}
} // namespace

CPreviewPage::CPreviewPage(QWebEngineProfile *profile, CLessonRequestFilter *interceptor,
                           QObject *parent)
    : QWebEnginePage(profile, parent), m_interceptor(interceptor)
{
    setUrlRequestInterceptor(interceptor);
    // As for the tutorial pages; and the preview never takes the focus from the editor.
    QWebEngineSettings *s = settings();
    ApplyLessonPageSettings(s);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    scripts().insert(loadWatchScript());
    scripts().insert(fitScript());
}

void CPreviewPage::ShowProgram(const QString &html, const QUrl &baseUrl)
{
    m_expectingProgram = true;
    setHtml(html, baseUrl);
}

void CPreviewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                            const QString &message, int lineNumber,
                                            const QString &sourceID)
{
    if (sourceID == QLatin1String(kFitSource)) {
        if (message.startsWith(QLatin1String(kFitPrefix)))
            emit contentWidth(message.mid(int(qstrlen(kFitPrefix))).toInt());
        return;
    }
    // What the load watch reports belongs to the program, though no line of it says which.
    if (sourceID == QLatin1String(kLoadWatchSource))
        emit consoleMessage(int(level), message, 0, QString());
    else
        emit consoleMessage(int(level), message, lineNumber, sourceID);
}

bool CPreviewPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    (void)type;
    if (isMainFrame) {
        // Only the program itself: anything else would replace it with a page of its choosing.
        if (m_expectingProgram) {
            m_expectingProgram = false;
            return true;
        }
        emit navigationRefused(url);
        return false;
    }
    return m_interceptor->IsAllowed(url);
}

QWebEnginePage *CPreviewPage::createWindow(WebWindowType type)
{
    (void)type;
    return nullptr;
}

QWebEngineProfile *CreatePreviewProfile(QObject *parent)
{
    // No storage name: off the record, nothing written to disk.
    auto *profile = new QWebEngineProfile(parent);
    // As the tutorial pages' profile, behind the page's own filter.
    ConfineProfile(profile);
    return profile;
}

CPreviewPage *CreatePreviewPage(QWebEngineProfile *profile, CLessonRequestFilter *interceptor,
                                QObject *parent)
{
    return new CPreviewPage(profile, interceptor, parent);
}
