// The start page through the real window: each lesson's card names the lesson by its own title,
// the lesson worked on last comes first as a 「続きから」 card that resumes it, finished lessons
// are marked, and a named pipe where a page or a title should be blocks nothing. The way back to
// it from a lesson, and the lessons' titles in the recent-file menu and the Open dialog.

#include "app/html5app.h"
#include "app/paths.h"
#include "app/recentfilelist.h"
#include "appfixture.h"
#include "editor/programmingview.h"
#include "frame/mainframe.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "pagescript.h"
#include "progress/lessonprogress.h"
#include "progress/progressstore.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"
#include "tutorial/startpage.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {
const int kTimeout = 30000;

QString pageHtml(const QString &title)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "</head><body><p>page</p></body></html>")
        .arg(title);
}

// Ends a read that a named pipe holds open: a start page that waits on one would otherwise hang
// the test until CTest gives up. Opening the pipe for writing succeeds only while someone is
// reading it, and closing it ends that read.
class PipeWatch
{
public:
    explicit PipeWatch(QStringList pipes) : m_pipes(std::move(pipes))
    {
        m_thread = std::thread([this] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!m_stop && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            while (!m_stop) {
                for (const QString &pipe : m_pipes) {
                    const int fd = ::open(QFile::encodeName(pipe).constData(),
                                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        m_readerWaited = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~PipeWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    bool ReaderWaited() const { return m_readerWaited; }

private:
    QStringList m_pipes;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_readerWaited{false};
};
} // namespace

class TestStartPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void cardsShowLessonsWithTheirProgress();
    void resumeCardOpensTheLessonWhereItWasLeft();
    void startPageButtonLeavesTheLessonKept();
    void recentFilesAndOpenDialogNameLessons();

private:
    CMainFrame *frame() const { return m_app->m_mainFrame; }
    CHTML5View *tutorial() const { return frame()->m_tutorialView; }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    void writeLesson(const QString &folder, int pages);
    void saveProgress(const QString &folder, int page, const QSet<int> &done);
    QVariant evaluate(const QString &script);

    QTemporaryDir m_dir;
    UserStandIn m_user;
    std::unique_ptr<PipeWatch> m_pipes;
    std::unique_ptr<CHTML5App> m_app;
};

void TestStartPage::writeLesson(const QString &folder, int pages)
{
    QVERIFY(QDir().mkpath(file(folder + "/html")));
    QVERIFY(!WriteFile(file(folder + ".blsh"), LessonBytes(folder.toStdString(), pages)).isEmpty());
    for (int page = 0; page < pages; ++page) {
        const QString name = file(QStringLiteral("%1/html/index%2.html").arg(folder).arg(page));
        if (!QFileInfo::exists(name))
            QVERIFY(!WriteFile(
                         name,
                         pageHtml(QStringLiteral("%1 page %2").arg(folder).arg(page)).toStdString())
                         .isEmpty());
    }
}

void TestStartPage::saveProgress(const QString &folder, int page, const QSet<int> &done)
{
    CSqliteProgressStore store(CSqliteProgressStore::DefaultFilePath());
    QString error;
    QVERIFY2(store.Open(&error, nullptr), qPrintable(error));
    CLessonRecord record;
    record.path = CLessonProgress::LessonKey(file(folder + ".blsh"));
    record.lessonHash = CLessonProgress::LessonHash(file(folder + ".blsh"));
    record.program = QStringLiteral("<p>%1</p>\r\n").arg(folder);
    record.page = page;
    record.doneSteps = done;
    QVERIFY2(store.Save(record, &error), qPrintable(error));
    // The store keeps milliseconds: the next lesson is saved later.
    QTest::qWait(20);
}

void TestStartPage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCoreApplication::setOrganizationName(qs(Str::SettingsOrganization));
    QCoreApplication::setApplicationName(qs(Str::AppName));
    QFile start(qEnvironmentVariable("BOLTO_BIN_DIR") + "/index.html");
    QVERIFY(start.open(QIODevice::ReadOnly));
    QVERIFY(!WriteFile(file("index.html"), start.readAll().toStdString()).isEmpty());

    // "alpha" carries its title beside its pages, "beta" only has its first page's title, and
    // "gamma" has named pipes where both would be.
    QVERIFY(QDir().mkpath(file("alpha/html")));
    QVERIFY(!WriteFile(file("alpha/html/lesson.json"), "{\"title\": \"はじめての <b>ページ</b>\"}")
                 .isEmpty());
    writeLesson("alpha", 3);
    writeLesson("beta", 2);
    QVERIFY(QDir().mkpath(file("gamma/html")));
    const QStringList pipes = {file("gamma/html/index0.html"), file("gamma/html/lesson.json")};
    for (const QString &pipe : pipes)
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    writeLesson("gamma", 2);
    m_pipes = std::make_unique<PipeWatch>(pipes);

    // alpha is finished, beta was worked on last.
    saveProgress("alpha", 2, {0, 1, 2});
    saveProgress("beta", 1, {0});

    SetProgramDirectoryOverride(m_dir.path().toStdString() + '/');
    m_user.install();
    m_app = std::make_unique<CHTML5App>();
    QVERIFY(m_app->InitInstance({}));
    frame()->resize(1000, 700);
    frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame()));
}

void TestStartPage::cleanupTestCase()
{
    m_app.reset();
    m_pipes.reset();
    m_user.clear();
    SetMessageBoxHook({});
    SetProgramDirectoryOverride({});
}

QVariant TestStartPage::evaluate(const QString &script)
{
    return RunInPage(tutorial()->page(), script, kTimeout);
}

void TestStartPage::cardsShowLessonsWithTheirProgress()
{
    QVariant cards;
    QVERIFY(QTest::qWaitFor(
        [&] {
            cards = evaluate("(function () { var a = document.querySelectorAll('#lessons a');"
                             " return a.length ? Array.prototype.map.call(a, function (c) {"
                             " return [c.querySelector('h3').textContent, c.className]; }) : 0;"
                             " })()");
            return cards.typeId() == QMetaType::QVariantList;
        },
        kTimeout));
    QVERIFY2(!m_pipes->ReaderWaited(), "the start page waited on a named pipe");

    const QVariantList list = cards.toList();
    QCOMPARE(list.size(), 3);
    // The lesson's own title, as text; the first page's title where there is no other; the file
    // name where the pipes give nothing.
    QCOMPARE(list[0].toList()[0].toString(),
             QStringLiteral("はじめての <b>ページ</b> — alpha.blsh") + qs(Str::StartFinished));
    QVERIFY(list[0].toList()[1].toString().contains("finished"));
    QCOMPARE(list[1].toList()[0].toString(), QStringLiteral("beta page 0 — beta.blsh"));
    QVERIFY(!list[1].toList()[1].toString().contains("finished"));
    QCOMPARE(list[2].toList()[0].toString(), QStringLiteral("gamma — gamma.blsh"));

    // The lesson saved last is offered first, with where the learner was and how far they got.
    const QVariantList resume =
        evaluate("(function () { var box = document.getElementById('resume');"
                 " var a = box.querySelector('a'); return [box.hidden, box.textContent,"
                 " a.getBoundingClientRect().top < document.getElementById('lessons')"
                 ".getBoundingClientRect().top, a.querySelector('.bar div').style.width]; })()")
            .toList();
    QCOMPARE(resume.size(), 4);
    QCOMPARE(resume[0].toBool(), false);
    const QString text = resume[1].toString();
    for (const QString &part :
         {qs(Str::StartResumeHeading), QStringLiteral("beta page 0"),
          qs(Str::StartResumeStep).arg(2).arg(2), qs(Str::StartResumeDone).arg(1).arg(2)})
        QVERIFY2(text.contains(part), qPrintable(text + " lacks " + part));
    QVERIFY(resume[2].toBool());
    QCOMPARE(resume[3].toString(), QStringLiteral("50%"));
}

void TestStartPage::resumeCardOpensTheLessonWhereItWasLeft()
{
    const QPoint card = ElementPoint(tutorial(), "#resume a", kTimeout);
    QVERIFY(!card.isNull());
    QTest::mouseClick(tutorial()->focusProxy(), Qt::LeftButton, Qt::NoModifier, card);
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.GetPageCount(), 2, kTimeout);
    QCOMPARE(frame()->GetActiveDocument()->GetPathName(), QDir::cleanPath(file("beta.blsh")));
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, 1, kTimeout);
    QVERIFY(m_user.messages.isEmpty());
}

// 「スタートページに戻る」 closes the lesson as any close does: its work is kept and comes back
// with the 「続きから」 card; the editor is empty meanwhile.
void TestStartPage::startPageButtonLeavesTheLessonKept()
{
    QAction *home = frame()->GetCommandAction(ID_START_PAGE);
    frame()->UpdateCommandUI();
    QVERIFY(home->isEnabled());
    frame()->m_editorView->SetWindowText(QStringLiteral("<p>my own work</p>"));
    QTest::mouseClick(frame()->m_toolBar->widgetForAction(home), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(tutorial()->url().toLocalFile(), file("index.html"), kTimeout);
    QCOMPARE(frame()->m_editorView->GetWindowText(), QString());
    QVERIFY(frame()->GetActiveDocument()->GetPathName().isEmpty());
    frame()->UpdateCommandUI();
    QVERIFY(!home->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate("(document.querySelector('#resume h3') || {}).textContent || ''").toString(),
        QStringLiteral("beta page 0"), kTimeout);
    // The card, once the page has settled (its fonts move it while they load).
    QPoint card;
    QPoint before(-1, -1);
    QVERIFY(QTest::qWaitFor(
        [&] {
            before = std::exchange(card, ElementPoint(tutorial(), "#resume a", kTimeout));
            QTest::qWait(300);
            return !card.isNull() && card == before;
        },
        kTimeout));
    QTest::mouseClick(tutorial()->focusProxy(), Qt::LeftButton, Qt::NoModifier, card);
    QTRY_COMPARE_WITH_TIMEOUT(frame()->m_editorView->GetWindowText(),
                              QStringLiteral("<p>my own work</p>"), kTimeout);
    QVERIFY(m_user.messages.isEmpty());
}

void TestStartPage::recentFilesAndOpenDialogNameLessons()
{
    // A lesson whose folder is missing has no title to show: its name alone.
    QVERIFY(!WriteFile(file("delta.blsh"), LessonBytes("delta", 1)).isEmpty());
    CRecentFileList *recent = m_app->m_pRecentFileList.get();
    recent->Add(file("alpha.blsh"));
    recent->Add(file("delta.blsh"));
    recent->Add(file("beta.blsh"));
    auto *menu = frame()->findChild<QMenu *>(QStringLiteral("fileMenu"));
    QVERIFY(menu);
    emit menu->aboutToShow();
    QStringList shown;
    for (const QAction *action : menu->actions()) {
        if (action->isVisible() && action->text().startsWith('&'))
            shown << action->text();
    }
    QCOMPARE(shown.mid(0, 3),
             (QStringList{
                 "&1 " + qs(Str::RecentFileTitled).arg("beta page 0", recent->GetDisplayName(0)),
                 "&2 " + recent->GetDisplayName(1),
                 "&3 " + qs(Str::RecentFileTitled)
                             .arg("はじめての <b>ページ</b>", recent->GetDisplayName(2))}));

    // The Open dialog is told each lesson's title; the program's own dialog shows it.
    m_user.clear();
    frame()->RouteCommand(ID_FILE_OPEN);
    QCOMPARE(m_user.dialogs.size(), 1);
    const FileDialogRequest request = m_user.dialogs.constFirst();
    QVERIFY(request.describe);
    QCOMPARE(request.describe(file("alpha.blsh")),
             qs(Str::OpenDialogLesson).arg("はじめての <b>ページ</b>"));
    QCOMPARE(request.describe(file("delta.blsh")), QString());
    QCOMPARE(request.describe(file("index.html")), QString());

    SetFileDialogHook({});
    QString described;
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        emit dialog->currentChanged(file("alpha.blsh"));
        if (const auto *label = dialog->findChild<QLabel *>(QStringLiteral("fileDescription")))
            described = label->text();
        dialog->reject();
    });
    answer.start();
    const std::optional<QString> chosen = RunFileDialog(frame(), request);
    answer.stop();
    m_user.install();
    QVERIFY(!chosen);
    QCOMPARE(described, qs(Str::OpenDialogLesson).arg("はじめての <b>ページ</b>"));
}

QTEST_MAIN(TestStartPage)
#include "tst_startpage.moc"
