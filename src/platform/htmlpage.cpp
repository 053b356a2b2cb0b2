/*
 * CHtmlPage stands between the web engine and CHtmlView. A link that is not a web address goes to
 * the view's OnFollowLink first. Navigations that pass the folder confinement are then reported to
 * OnBeforeNavigate2. A failed load of an allowed local file that does not exist is replaced by a
 * notice. ShowNotice and acceptNavigationRequest share m_showingNotice, so the notice's own load
 * gets through. Script dialogs are bracketed by dialogShown.
 */
#include "platform/htmlpage.h"

#include "platform/htmlview.h"
#include "platform/lessonrequestfilter.h"
#include "resources/texts.h"

#include <QFileInfo>

CHtmlPage::CHtmlPage(CHtmlView *view) : CConfinedPage(QString(), view), m_view(view)
{
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // requestedUrl is the address that was asked for, not whatever the failed load left
        // behind.
        const QUrl failed = requestedUrl();
        // Any other failure keeps the engine's own error page.
        if (!ok && failed.isLocalFile() && IsAllowed(failed) &&
            !QFileInfo::exists(failed.toLocalFile()))
            showMissingPage(failed);
    });
}

bool CHtmlPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Web addresses keep the learner's click for the browser (see CConfinedPage). The view is
    // told the link is the learner's once that is known; until then it is a script's.
    if (type == NavigationTypeLinkClicked && isMainFrame &&
        !CLessonRequestFilter::IsWebAddress(url) && m_view->OnFollowLink(url, false)) {
        IfLearnerClicked(url, [view = m_view, url] { view->OnFollowLink(url, true); });
        return false;
    }
    // The notice stands in for the missing page: it is no navigation of the lesson's own.
    if (m_showingNotice && isMainFrame && url.scheme() == QLatin1String("data")) {
        m_showingNotice = false;
        return true;
    }
    // A refused navigation is never reported to the view.
    if (!CConfinedPage::acceptNavigationRequest(url, type, isMainFrame))
        return false;
    m_view->OnBeforeNavigate2(url.toString());
    return true;
}

void CHtmlPage::OnWindowLink(const QUrl &url)
{
    // As for a link without a window of its own.
    if (!CLessonRequestFilter::IsWebAddress(url) && m_view->OnFollowLink(url, false)) {
        IfLearnerClicked(url, [view = m_view, url] { view->OnFollowLink(url, true); });
        return;
    }
    CConfinedPage::OnWindowLink(url);
}

void CHtmlPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    // The base call blocks until the dialog closes, so false follows only after the answer.
    emit dialogShown(true);
    CConfinedPage::javaScriptAlert(securityOrigin, msg);
    emit dialogShown(false);
}

bool CHtmlPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    emit dialogShown(true);
    const bool answer = CConfinedPage::javaScriptConfirm(securityOrigin, msg);
    emit dialogShown(false);
    return answer;
}

bool CHtmlPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                                 const QString &defaultValue, QString *result)
{
    emit dialogShown(true);
    const bool answer = CConfinedPage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    emit dialogShown(false);
    return answer;
}

void CHtmlPage::ShowNotice(const QString &title, const QStringList &lines, const QUrl &baseUrl)
{
    // The lines go in unescaped, as the caller escapes them; only the title is escaped here.
    QString body;
    for (const QString &line : lines)
        body += QStringLiteral("<p>%1</p>").arg(line);
    // One arg call fills %1 (in both places) and %2 in a single pass, so a % sign inside the title
    // or body is not taken as a placeholder.
    const QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                       "<style>body{font-family:sans-serif;margin:2em;color:#333}"
                       "h1{font-size:1.3em;color:#a00}code{word-break:break-all}</style>"
                       "</head><body><h1>%1</h1>%2</body></html>")
            .arg(title.toHtmlEscaped(), body);
    // The flag is set before setHtml, so it is already in place when the data navigation is
    // checked.
    m_showingNotice = true;
    setHtml(html, baseUrl);
}

void CHtmlPage::showMissingPage(const QUrl &url)
{
    // The path is escaped before it is wrapped in code markup. The missing URL serves as the base,
    // so the notice keeps that address.
    const QString path = url.toLocalFile().toHtmlEscaped();
    ShowNotice(qs(Str::PageMissingTitle),
               {qs(Str::FileNotFound).arg(QStringLiteral("<code>%1</code>").arg(path)),
                qs(Str::PageMissingHint)},
               url);
}
