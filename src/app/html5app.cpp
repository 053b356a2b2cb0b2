#include "app/html5app.h"

#include "app/aboutdlg.h"
#include "app/docmanager.h"
#include "app/guidewindow.h"
#include "app/recentfilelist.h"
#include "app/shellfiletypes.h"
#include "frame/authoring.h"
#include "frame/mainframe.h"
#include "lesson/html5doc.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "progress/lessonprogress.h"
#include "resources/boltoresources.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/startpage.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QSettings>
#include <QTranslator>

#include <cstdio>

namespace {
CHTML5App *g_app = nullptr;

// Qt's own texts (standard buttons, the file dialog's labels and messages) speak Japanese like the
// rest of the program. Without Qt's translations installed they stay English.
void installQtTranslations()
{
    static QPointer<QTranslator> translator;
    if (translator)
        return;
    auto *loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
}
} // namespace

CHTML5App *AfxGetApp()
{
    return g_app;
}

CHTML5App::CHTML5App(QObject *parent) : QObject(parent)
{
    g_app = this;
}

CHTML5App::~CHTML5App()
{
    // The window goes before the application object that its commands reach.
    delete m_pDocManager;
    m_pDocManager = nullptr;
    if (g_app == this)
        g_app = nullptr;
}

CCommandLineInfo CHTML5App::ParseCommandLine(const QStringList &arguments)
{
    CCommandLineInfo info;
    const auto fail = [&info](const QString &error) {
        if (info.m_error.isEmpty())
            info.m_error = error;
    };
    const auto stepNumber = [&](const QString &option, const QString &value) {
        bool ok = false;
        const int step = value.toInt(&ok);
        if (ok && step > 0)
            info.m_step = step;
        else
            fail(QStringLiteral("%1 needs a step number from 1, not '%2'").arg(option, value));
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        const QString flag = arg.toLower();
        if (!optionsEnded) {
            if (arg == QLatin1String("--")) {
                optionsEnded = true;
                continue;
            }
            if (flag == QLatin1String("-h") || flag == QLatin1String("--help")) {
                info.m_help = true;
                continue;
            }
            if (flag == QLatin1String("--version")) {
                info.m_version = true;
                continue;
            }
            // For lesson authors: --step N or --step=N.
            if (flag == QLatin1String("--step")) {
                if (i + 1 < arguments.size())
                    stepNumber(arg, arguments.at(++i));
                else
                    fail(QStringLiteral("%1 needs a step number").arg(arg));
                continue;
            }
            if (flag.startsWith(QLatin1String("--step="))) {
                stepNumber(arg.left(6), arg.mid(7));
                continue;
            }
            if (flag == QLatin1String("/unregister") || flag == QLatin1String("/unregserver") ||
                flag == QLatin1String("--unregister") || flag == QLatin1String("-unregister")) {
                info.m_unregister = true;
                continue;
            }
            if (arg.size() > 1 && arg.startsWith(QLatin1Char('-'))) {
                fail(QStringLiteral("unknown option '%1'").arg(arg));
                continue;
            }
        }
        if (info.m_strFileName.isEmpty())
            info.m_strFileName = arg;
    }
    return info;
}

void CHTML5App::LoadStdProfileSettings(int maxMru)
{
    m_pRecentFileList = std::make_unique<CRecentFileList>(QStringLiteral("Recent File List"),
                                                          QStringLiteral("File%1"), maxMru);
    m_pRecentFileList->ReadList();
    // The menu names each lesson by its title, as the start page does.
    m_pRecentFileList->SetTitleLookup(LessonTitle);
    // Read for compatibility; nothing here prints.
    (void)QSettings().value(QStringLiteral("Settings/PreviewPages"), 0).toInt();
}

bool CHTML5App::InitInstance(const QStringList &arguments)
{
    QCoreApplication::setOrganizationName(qs(Str::SettingsOrganization));
    QCoreApplication::setApplicationName(qs(Str::AppName));
    // Ties the window to the installed desktop entry where the desktop asks for it by name
    // (Wayland's application id); X11 task bars match the entry's StartupWMClass instead.
    QGuiApplication::setDesktopFileName(QStringLiteral("bolto"));
    InitBoltoResources();
    installQtTranslations();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/bolto.png")));
    LoadStdProfileSettings(4);

    delete m_pDocManager;
    m_pDocManager = new CDocManager(this);
    m_document = m_pDocManager->GetDocument();
    connect(m_document, &CHTML5Doc::recentFileAdded, this, &CHTML5App::AddToRecentFileList);

    const CCommandLineInfo info = ParseCommandLine(arguments);
    // main() answers these before any window; here they only keep one from opening.
    if (info.m_help || info.m_version || !info.m_error.isEmpty())
        return false;
    if (info.m_unregister) {
        UnregisterShellFileTypes();
        return false;
    }
    RegisterShellFileTypes(QCoreApplication::applicationFilePath());

    const bool ok = info.m_strFileName.isEmpty()
                        ? m_pDocManager->OnFileNew() != nullptr
                        : m_pDocManager->OpenDocumentFile(info.m_strFileName) != nullptr;
    m_mainFrame = m_pDocManager->GetFrame();
    if (!ok || !m_mainFrame)
        return false;

    m_mainFrame->show();
    m_mainFrame->DragAcceptFiles(true);
    if (info.m_step > 0) {
        // The step asked for is shown, not the learner's saved place, and it is not saved over.
        QString error;
        if (!m_mainFrame->OpenAtStep(info.m_step, &error))
            std::fprintf(stderr, "bolto: --step %d: %s\n", info.m_step, qPrintable(error));
    }
    return true;
}

CHTML5Doc *CHTML5App::OpenDocumentFile(const QString &path)
{
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(path) : nullptr;
}

void CHTML5App::AddToRecentFileList(const QString &path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

void CHTML5App::OnFileNew()
{
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CHTML5App::OnFileOpen()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Open;
    request.filter = qs(Str::FilterName);
    request.defaultSuffix = qs(Str::LessonExtension);
    if (const std::optional<QString> path = RunFileDialog(m_mainFrame, request))
        OpenDocumentFile(*path);
}

void CHTML5App::OnAppAbout()
{
    CAboutDlg about(m_mainFrame);
    connect(&about, &CAboutDlg::GuideRequested, this, [this] { ShowLearnerGuide(m_mainFrame); });
    about.DoModal();
}

void CHTML5App::OnAppExit()
{
    if (m_mainFrame)
        m_mainFrame->close();
}

void CHTML5App::OnDeleteRegistry()
{
    if (UnregisterShellFileTypes()) {
        AfxMessageBox(qs(Str::RegistryDeleted), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Nothing of this user's was there: saying it was deleted would be untrue, and where the
    // installed package registers lessons for everyone, the user should know why they still open.
    QString text = qs(Str::RegistryNothingToDelete);
    if (SystemWideRegistration())
        text += QLatin1Char('\n') + qs(Str::RegistryOfPackage);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

bool CHTML5App::OnOpenRecentFile(int id)
{
    const int index = id - ID_FILE_MRU_FILE1;
    if (!m_pRecentFileList || index < 0 || index >= m_pRecentFileList->GetCount())
        return false;
    const QString path = (*m_pRecentFileList)[index];
    bool cancelled = false;
    if (!m_pDocManager->OpenDocumentFile(path, true, &cancelled) && !cancelled) {
        // The open failed: an entry that does not open has no place in the list. The list may
        // have changed meanwhile, so the path is looked up again.
        for (int i = 0; i < m_pRecentFileList->GetCount(); ++i) {
            if ((*m_pRecentFileList)[i] == path) {
                m_pRecentFileList->Remove(i);
                break;
            }
        }
    }
    return true;
}

bool CHTML5App::OnCmdMsg(int id)
{
    switch (id) {
    case ID_APP_ABOUT:
        OnAppAbout();
        return true;
    case ID_FILE_NEW:
        OnFileNew();
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_APP_EXIT:
        OnAppExit();
        return true;
    case ID_DELETE_REGISTRY:
        OnDeleteRegistry();
        return true;
    case ID_START_PAGE:
        // As a new document: the lesson left is saved as on any close, the editor empties (its
        // program waits in the progress) and the tutorial pane lists the lessons, with the one
        // just left on the 「続きから」 card.
        OnFileNew();
        return true;
    default:
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST)
            return OnOpenRecentFile(id);
        return false;
    }
}

bool CHTML5App::OnUpdateCmdUI(CCmdUI &ui)
{
    switch (ui.m_nID) {
    case ID_APP_ABOUT:
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_APP_EXIT:
    case ID_DELETE_REGISTRY:
        return true;
    case ID_START_PAGE:
        ui.Enable(m_document && !m_document->GetPathName().isEmpty());
        return true;
    default:
        if (ui.m_nID >= ID_FILE_MRU_FILE1 && ui.m_nID <= ID_FILE_MRU_LAST) {
            ui.Enable(m_pRecentFileList &&
                      ui.m_nID - ID_FILE_MRU_FILE1 < m_pRecentFileList->GetCount());
            return true;
        }
        return false;
    }
}
