// Loaded into the real program with LD_PRELOAD by the start-up and memory rows of `make bench`,
// so the program carries nothing for it: once the tutorial pane has loaded its first page, it
// prints
//   firstpage <CLOCK_MONOTONIC ns> <window width> <window height> <page URL>
// and quits the program. With BOLTO_BENCH_MEMORY set it first switches on, as the learner would,
// the features named in BOLTO_BENCH_FEATURES (comma-separated; "preview": the key F8; "tests": a
// key typed into the editor, so the step's tests run), waits for every page they show to load,
// for the tests' verdict and for the engine to settle, and prints
//   memory <bytes>
// (see firstpage.h). The engine's own processes do not inherit it.

#include "firstpage.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>

namespace {
class FirstPageProbe : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    // The pane is caught by the first event it gets, as it makes its children.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->inherits("CHTML5View"))
            return QObject::eventFilter(watched, event);
        qApp->removeEventFilter(this);
        auto *view = static_cast<QWebEngineView *>(watched);
        connect(view, &QWebEngineView::loadFinished, this, [this, view](bool ok) {
            const QSize size = view->window()->size();
            PrintFirstPage(" " + QByteArray::number(size.width()) + ' ' +
                           QByteArray::number(size.height()) + ' ' +
                           (ok ? view->url().toEncoded() : QByteArrayLiteral("failed")));
            disconnect(view, nullptr, this, nullptr);
            if (qEnvironmentVariableIsSet("BOLTO_BENCH_MEMORY"))
                measureMemory(view);
            else
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        return false;
    }

private:
    void measureMemory(QWebEngineView *tutorial)
    {
        const QStringList features =
            qEnvironmentVariable("BOLTO_BENCH_FEATURES").split(',', Qt::SkipEmptyParts);
        int views = 0;
        for (const QString &feature : features) {
            if (feature == QLatin1String("preview")) {
                switchOn(tutorial->window(), QKeySequence(Qt::Key_F8));
                ++views;
            } else if (feature == QLatin1String("tests")) {
                typeForTests(tutorial->window());
            } else {
                fail("unknown feature");
            }
        }
        // Every other web view the features made must have loaded its page, and the tests must
        // have given their verdict; then the engine settles.
        m_window = tutorial->window();
        m_tutorial = tutorial;
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll, wanted = views] {
            for (QWebEngineView *view : m_window->findChildren<QWebEngineView *>()) {
                if (view != m_tutorial && !m_watched.contains(view)) {
                    m_watched.append(view);
                    connect(view, &QWebEngineView::loadFinished, this, [this] { ++m_loaded; });
                }
            }
            if (m_loaded < wanted || m_verdicts < m_wantedVerdicts)
                return;
            poll->stop();
            QTimer::singleShot(kMemorySettleMs, qApp, [] {
                PrintMemory();
                QCoreApplication::quit();
            });
        });
        poll->start(20);
    }

    // The step's tests run on the learner's edits, in a renderer of their own: a key in the
    // editor, and the tester's verdict awaited.
    void typeForTests(QWidget *window)
    {
        QObject *tester = window->findChild<QObject *>(QStringLiteral("stepTester"));
        QPlainTextEdit *editor = nullptr;
        for (QPlainTextEdit *edit : window->findChildren<QPlainTextEdit *>()) {
            if (edit->inherits("CProgrammingView"))
                editor = edit;
        }
        if (!tester || !editor)
            fail("no step tester or editor");
        const QMetaMethod finished = tester->metaObject()->method(
            tester->metaObject()->indexOfSignal("finished(CTestVerdict)"));
        const QMetaMethod counted =
            metaObject()->method(metaObject()->indexOfSlot("countVerdict()"));
        if (!finished.isValid() || !connect(tester, finished, this, counted))
            fail("the step tester has no verdict signal");
        ++m_wantedVerdicts;
        editor->setFocus();
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(
                editor, new QKeyEvent(type, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    }

private slots:
    void countVerdict() { ++m_verdicts; }

private:
    // The command of `key`, which must be off (each run starts from an empty home).
    static void switchOn(QWidget *window, const QKeySequence &key)
    {
        for (QAction *action : window->findChildren<QAction *>()) {
            if (action->shortcuts().contains(key)) {
                if (action->isChecked())
                    fail("a feature is on already");
                action->trigger();
                return;
            }
        }
        fail("no command has the key");
    }

    [[noreturn]] static void fail(const char *why)
    {
        std::fprintf(stderr, "firstpage probe: %s\n", why);
        std::exit(1);
    }

    QWidget *m_window = nullptr;
    QWebEngineView *m_tutorial = nullptr;
    QList<QWebEngineView *> m_watched;
    int m_loaded = 0;
    int m_wantedVerdicts = 0;
    int m_verdicts = 0;
};

void startProbe()
{
    qunsetenv("LD_PRELOAD");
    if (qobject_cast<QApplication *>(qApp))
        qApp->installEventFilter(new FirstPageProbe(qApp));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)

#include "firstpage_probe.moc"
