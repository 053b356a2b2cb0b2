#include "platform/webprofile.h"

#include "platform/detachedprocess.h"
#include "platform/lessonrequestfilter.h"
#include "platform/userenvironment.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <functional>
#include <utility>

namespace {
// WebRTC opens its connections in the engine's own network code, which no request filter sees.
// Its UDP goes only through a proxy; its TCP and TLS (TURN) go through the proxy, here a closed
// port on this machine that only the system may open, loopback included; and no host name is
// looked up at all, so a page cannot spell data into DNS queries. Lesson content is files: none
// of it uses the network, a proxy or a name.
constexpr const char *kEngineSwitches[] = {
    "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
    "--proxy-server=http://127.0.0.1:1",
    "--proxy-bypass-list=<-loopback>",
    "--host-resolver-rules=\"MAP * ~NOTFOUND\"",
    // The steps' tests run the learner's program in a page nobody sees; the engine would slow
    // its timers to one a second there, and a game's tests would run out of time.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
};
constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// Run in the page's own world before its scripts, in every frame: a page finds no peer
// connection to make. A page that takes one from a frame made before the script ran there still
// gets it; the engine switches above are what keeps that one silent.
constexpr char kNoPeerConnections[] =
    "delete window.RTCPeerConnection; delete window.webkitRTCPeerConnection;";

// How long after the learner's click a web link counts as theirs: as long as a browser lets a
// click open a pop-up.
constexpr qint64 kActivationMs = 5000;

// In the program's own world of every frame, before the page's scripts: the link under each
// click the learner made (a page's script makes no trusted click), as it was at that moment,
// kept in the top frame where LinkClickedScript finds it. The page's own scripts cannot see or
// change that world.
constexpr char kLinkClickRecorder[] = R"(
(function () {
  function note(e) {
    if (!e.isTrusted) return;
    var a = e.target && e.target.closest ? e.target.closest('a[href], area[href]') : null;
    var href = null;
    if (a) href = typeof a.href === 'string' ? a.href
                  : new URL(a.href.baseVal, document.baseURI).href;
    try { top.__boltoLinkClick = href ? {href: href, at: Date.now()} : null; } catch (x) {}
  }
  addEventListener('click', note, true);
  addEventListener('auxclick', note, true);
})();
)";

// Whether the learner's last click was on a link to the address given, within kActivationMs;
// a click counts for one navigation only. Addresses compare with their escapes undone, as the
// engine and Qt may escape the same address differently.
QString linkClickedScript(const QUrl &url)
{
    const QString address = QString::fromUtf8(
        QJsonDocument(QJsonArray{url.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact));
    return QStringLiteral(R"((function (url) {
  function plain(u) { try { return decodeURI(new URL(u).href); } catch (e) { return u; } }
  var click = window.__boltoLinkClick;
  if (!click || Date.now() - click.at > %1 || plain(click.href) !== plain(url)) return false;
  window.__boltoLinkClick = null;
  return true;
})(%2[0]))")
        .arg(kActivationMs)
        .arg(address);
}

// Stands in for the window a link asked for: it loads nothing and hands on the first address the
// engine wants it to show.
class CWindowRequest final : public QWebEnginePage
{
public:
    CWindowRequest(QWebEngineProfile *profile, std::function<void(const QUrl &)> open,
                   QObject *parent)
        : QWebEnginePage(profile, parent), m_open(std::move(open))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && m_open && url.scheme() != QLatin1String("about")) {
            std::exchange(m_open, nullptr)(url);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(const QUrl &)> m_open;
};
} // namespace

void PrepareWebEngine()
{
    // Appended, so that they win over the same switches set by the user.
    QByteArray flags = qgetenv(kFlagsVariable);
    const QByteArray before = flags;
    for (const char *engineSwitch : kEngineSwitches) {
        if (flags.contains(engineSwitch))
            continue;
        if (!flags.isEmpty())
            flags += ' ';
        flags += engineSwitch;
    }
    if (flags != before)
        qputenv(kFlagsVariable, flags);
}

// Runs as the application object is made, before any page can start the engine, in the program
// and in every test alike.
Q_COREAPP_STARTUP_FUNCTION(PrepareWebEngine)

QWebEngineProfile *BoltoWebProfile()
{
    static QWebEngineProfile *profile = [] {
        PrepareWebEngine();
        // No storage name: off the record, so cookies, storage and cache stay in memory.
        auto *p = new QWebEngineProfile(QCoreApplication::instance());
        ConfineProfile(p);
        return p;
    }();
    return profile;
}

void ConfineProfile(QWebEngineProfile *profile)
{
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setUrlRequestInterceptor(new CNoNetworkFilter(profile));
    QWebEngineScript script;
    script.setName(QStringLiteral("bolto-no-peer-connections"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromLatin1(kNoPeerConnections));
    profile->scripts()->insert(script);
}

void ApplyLessonPageSettings(QWebEngineSettings *s)
{
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
}

CConfinedPage::CConfinedPage(const QString &folder, QObject *parent)
    : QWebEnginePage(BoltoWebProfile(), parent), m_filter(new CLessonRequestFilter(folder, this))
{
    setUrlRequestInterceptor(m_filter);
    QWebEngineScript recorder;
    recorder.setName(QStringLiteral("bolto-link-clicks"));
    recorder.setInjectionPoint(QWebEngineScript::DocumentCreation);
    recorder.setWorldId(QWebEngineScript::ApplicationWorld);
    recorder.setRunsOnSubFrames(true);
    recorder.setSourceCode(QString::fromLatin1(kLinkClickRecorder));
    scripts().insert(recorder);
}

void CConfinedPage::SetAllowedFolder(const QString &folder)
{
    m_filter->SetAllowedFolder(folder);
}

QString CConfinedPage::AllowedFolder() const
{
    return m_filter->AllowedFolder();
}

bool CConfinedPage::IsAllowed(const QUrl &url) const
{
    return m_filter->IsAllowed(url);
}

void CConfinedPage::NoteUserActivation()
{
    m_userActivation.start();
}

bool CConfinedPage::learnerWasActive() const
{
    return m_userActivation.isValid() && m_userActivation.elapsed() < kActivationMs;
}

void CConfinedPage::IfLearnerClicked(const QUrl &url, std::function<void()> then)
{
    // Engines report a script's navigation as a followed link too, and a page may start one from
    // any click of the learner's: only the link that click was on counts.
    if (!learnerWasActive())
        return;
    QPointer<CConfinedPage> self(this);
    runJavaScript(linkClickedScript(url), QWebEngineScript::ApplicationWorld,
                  [self, then = std::move(then)](const QVariant &clicked) {
                      if (self && clicked.toBool())
                          then();
                  });
}

bool CConfinedPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const bool own = type == NavigationTypeTyped && isMainFrame;
    if (type == NavigationTypeLinkClicked && CLessonRequestFilter::IsWebAddress(url)) {
        IfLearnerClicked(url, [this, url] { OnWebLink(url); });
        return false;
    }
    // Content without an address (a notice, the learner's program) is the program's own to load;
    // a page that navigates a frame or itself to such content escapes the folder's rules.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return own || (type == NavigationTypeReload && isMainFrame);
    return IsAllowed(url);
}

QWebEnginePage *CConfinedPage::createWindow(WebWindowType type)
{
    // Only after the learner's click (whether on the link is known once the address is); a
    // script alone opens no window, and dialogs are not links.
    if (type == WebDialog || !learnerWasActive())
        return nullptr;
    return new CWindowRequest(
        profile(), [this](const QUrl &url) { OnWindowLink(url); }, this);
}

void CConfinedPage::OnWindowLink(const QUrl &url)
{
    if (CLessonRequestFilter::IsWebAddress(url))
        IfLearnerClicked(url, [this, url] { OnWebLink(url); });
    else if (IsAllowed(url))
        setUrl(url);
}

void CConfinedPage::OnWebLink(const QUrl &url)
{
    // Started as Run's browser is: QDesktopServices would hand xdg-open, and the browser it
    // starts, the engine's descriptors and variables. Without xdg-open, Qt's own search is all
    // there is.
    if (StartDetachedProgram(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)},
                             UserEnvironment()) != 0)
        QDesktopServices::openUrl(url);
}
