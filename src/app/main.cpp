#include "app/html5app.h"
#include "platform/pathbytes.h"
#include "platform/userenvironment.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

namespace {
constexpr char kUsage[] =
    "Usage: bolto [options] [LESSON.blsh]\n"
    "Step-by-step tutorial player for HTML5, JavaScript and WebGL: opens the lesson, or the\n"
    "start page without one.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Displays this help.\n"
    "  -v, --version  Displays version information.\n"
    "  --step N       Opens the lesson at page N with the program of the steps before it,\n"
    "                 for lesson authors.\n"
    "  --unregister   Removes this user's registration of lesson files, and exits.\n"
    "\n"
    "Qt's own options (-platform, -style, ...) keep their meaning.\n";

// The arguments as bytes: a lesson name that is not UTF-8 still opens.
QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << PathFromBytes(QByteArray(argv[i]));
    return arguments;
}
} // namespace

int main(int argc, char *argv[])
{
    // Help and version open no window, so they need no display either: answered before Qt starts.
    const CCommandLineInfo asked = CHTML5App::ParseCommandLine(argumentList(argc, argv));
    if (asked.m_help || asked.m_version) {
        std::fputs(asked.m_help ? kUsage : "bolto " BOLTO_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Before the program sets anything for itself: what Run's browser gets.
    KeepUserEnvironment();
    // The web engine refuses to start its sandbox for root; a learner's machine or a container
    // running as root would otherwise show an empty tutorial pane.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web view shares its graphics context with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // What Qt left once it took its own options (-platform, -style, ...).
    const QStringList arguments = argumentList(argc, argv);
    const QString error = CHTML5App::ParseCommandLine(arguments).m_error;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bolto: %s\n\n%s", error.toLocal8Bit().constData(), kUsage);
        return 2;
    }
    CHTML5App app;
    if (!app.InitInstance(arguments))
        return 0;
    return QApplication::exec();
}
