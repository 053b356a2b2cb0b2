/*
 * Chooses the learner guide's language from a locale and shows the guide as Markdown in a
 * top-level text browser owned by the given widget. The browser is found again by its object name
 * among the owner's direct children, so repeated calls raise the same window. It deletes itself on
 * close, so the next call builds a fresh one.
 */
#include "app/guidewindow.h"

#include "resources/boltoresources.h"
#include "resources/texts.h"

#include <QFile>
#include <QTextBrowser>

namespace {
const char kGuideName[] = "learnerGuide";
// The guides' pictures lie below this folder, as beside the guides in the source tree.
const char kGuideFolder[] = ":/help";
} // namespace

QString LearnerGuideResource(const QLocale &locale)
{
    // The first language the user asked for; the C locale asks for none.
    const QString language =
        locale.language() == QLocale::C ? QString() : locale.uiLanguages().value(0);
    // A first UI language of "ja-JP" gives the Japanese guide, and "en-US" gives the English one.
    // The C locale gives an empty language, which also means Japanese.
    const bool japanese = language.isEmpty() || language == QLatin1String("C") ||
                          language.startsWith(QLatin1String("ja"));
    return QString::fromLatin1(japanese ? ":/help/learner-guide.ja.md" : ":/help/learner-guide.md");
}

QWidget *ShowLearnerGuide(QWidget *owner)
{
    InitBoltoResources();
    // With no owner there is nothing to search, so each call makes a new parentless window.
    auto *guide = owner ? owner->findChild<QTextBrowser *>(QLatin1String(kGuideName),
                                                           Qt::FindDirectChildrenOnly)
                        : nullptr;
    if (!guide) {
        guide = new QTextBrowser(owner);
        guide->setObjectName(QLatin1String(kGuideName));
        guide->setWindowFlag(Qt::Window);
        guide->setAttribute(Qt::WA_DeleteOnClose);
        guide->setWindowTitle(qs(Str::GuideTitle));
        guide->setOpenExternalLinks(false);
        // Clicking a link does not replace the guide's content.
        guide->setOpenLinks(false);
        guide->resize(760, 640);
        // Relative image names in the Markdown resolve under this folder.
        guide->setSearchPaths({QString::fromLatin1(kGuideFolder)});
        const QString resource = LearnerGuideResource(QLocale());
        QFile file(resource);
        // If the resource cannot be read, the window shows a plain message naming its path.
        if (file.open(QIODevice::ReadOnly))
            guide->setMarkdown(QString::fromUtf8(file.readAll()));
        else
            guide->setPlainText(qs(Str::GuideMissing).arg(resource));
    }
    guide->show();
    guide->raise();
    guide->activateWindow();
    return guide;
}
