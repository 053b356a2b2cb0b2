#include "platform/webprofile.h"

#include "platform/detachedprocess.h"
#include "platform/lessonrequestfilter.h"
#include "platform/userenvironment.h"

#include <QCoreApplication>
#include <QDesktopServices>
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

bool CConfinedPage::takeUserActivation()
{
    const bool active = m_userActivation.isValid() && m_userActivation.elapsed() < kActivationMs;
    m_userActivation.invalidate();
    return active;
}

bool CConfinedPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const bool own = type == NavigationTypeTyped && isMainFrame;
    if (type == NavigationTypeLinkClicked && CLessonRequestFilter::IsWebAddress(url)) {
        if (takeUserActivation())
            OnWebLink(url);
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
    // Only a link the learner clicked; a script opens no window, and dialogs are not links.
    if (type == WebDialog || !takeUserActivation())
        return nullptr;
    return new CWindowRequest(
        profile(), [this](const QUrl &url) { OnWindowLink(url); }, this);
}

void CConfinedPage::OnWindowLink(const QUrl &url)
{
    if (CLessonRequestFilter::IsWebAddress(url))
        OnWebLink(url);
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
