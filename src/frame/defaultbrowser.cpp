/*
 * Finds the command that opens a web page in the desktop's browser and fills in its arguments.
 * Every lookup reads one environment: the program's own, unless SetBrowserLookupEnvironment set
 * another. PATH is used to find programs and BROWSER gives a list of commands. FindDefaultBrowser
 * tries the BROWSER commands in order, then the Exec line of the desktop entry that xdg-settings
 * names, then x-www-browser. Each candidate goes through ParseBrowserCommand, which drops one
 * whose program is not an executable file. BrowserArguments then puts the page where the command's
 * field stands.
 */
#include "frame/defaultbrowser.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace {
// nullopt means the system environment is read.
std::optional<QProcessEnvironment> g_lookupEnvironment;

QProcessEnvironment lookupEnvironment()
{
    return g_lookupEnvironment.value_or(QProcessEnvironment::systemEnvironment());
}

QString findOnPath(const QString &name)
{
    // An empty or unset PATH yields no folders and so no match at all.
    const QStringList folders = lookupEnvironment()
                                    .value(QStringLiteral("PATH"))
                                    .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Qt searches the program's own PATH when given no folders.
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
}

// The fields that stand for the page: "%s" from BROWSER, and the file and URL codes of a desktop
// entry.
const QStringList kPageFields = {QStringLiteral("%s"), QStringLiteral("%u"), QStringLiteral("%U"),
                                 QStringLiteral("%f"), QStringLiteral("%F")};

QString executable(const QString &program)
{
    if (program.isEmpty())
        return {};
    // A name with a slash is taken as a path and checked as it stands; a bare name is searched for
    // on PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return findOnPath(program);
}

QString xdgSettingsDefault()
{
    const QString tool = findOnPath(QStringLiteral("xdg-settings"));
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.setProcessEnvironment(lookupEnvironment());
    // The tool prints the name of a desktop entry file, which desktopExec then looks up.
    process.start(tool, {QStringLiteral("get"), QStringLiteral("default-web-browser")});
    // The tool asks the desktop; a desktop that does not answer must not hold up Run for long.
    if (!process.waitForFinished(3000)) {
        // After a kill the process is waited for briefly so it ends before the QProcess goes out
        // of scope.
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The Exec line of a desktop entry found in the applications folders.
QString desktopExec(const QString &entry)
{
    // Only a bare entry file name is looked up in the applications folders; a path is refused.
    if (entry.isEmpty() || entry.contains(QLatin1Char('/')))
        return {};
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Only keys inside the [Desktop Entry] group count; an Exec= in any other group is
        // skipped, and the first match wins.
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return {};
}
} // namespace

std::optional<BrowserCommand> ParseBrowserCommand(const QString &command)
{
    // The split honours quoting. An empty command, such as desktopExec finding nothing, gives no
    // parts and so nullopt.
    QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty())
        return std::nullopt;
    BrowserCommand browser;
    browser.program = executable(parts.takeFirst());
    if (browser.program.isEmpty())
        return std::nullopt;
    browser.name = QFileInfo(browser.program).fileName();
    // Two-character % fields other than the page fields are dropped, so "prog --new %u %i" keeps
    // "--new" and "%u".
    for (const QString &part : parts) {
        // A desktop entry's other field codes (icon, name, file location) have no value here.
        if (part.size() == 2 && part.startsWith(QLatin1Char('%')) && !kPageFields.contains(part))
            continue;
        browser.arguments.append(part);
    }
    return browser;
}

std::optional<BrowserCommand> FindDefaultBrowser(const std::function<QString()> &xdgDefault)
{
    const QString variable = lookupEnvironment().value(QStringLiteral("BROWSER"));
    // The first command of the list that parses wins; later ones are not looked at.
    for (const QString &command : variable.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (auto browser = ParseBrowserCommand(command))
            return browser;
    }
    // A given xdgDefault is asked instead of running the tool.
    const QString entry = xdgDefault ? xdgDefault() : xdgSettingsDefault();
    if (auto browser = ParseBrowserCommand(desktopExec(entry)))
        return browser;
    return ParseBrowserCommand(QStringLiteral("x-www-browser"));
}

QString BrowserFolder()
{
    if (const std::optional<BrowserCommand> browser = FindDefaultBrowser())
        return QFileInfo(browser->program).absolutePath();
    // These names are tried only when no default browser is found.
    for (const char *name : {"firefox", "firefox-esr", "chromium"}) {
        const QString found = findOnPath(QString::fromLatin1(name));
        if (!found.isEmpty())
            return QFileInfo(found).absolutePath();
    }
    return {};
}

void SetBrowserLookupEnvironment(std::optional<QProcessEnvironment> environment)
{
    g_lookupEnvironment = std::move(environment);
}

std::optional<BrowserCommand> RunBrowser(const QString &chosenProgram)
{
    if (chosenProgram.isEmpty())
        return FindDefaultBrowser();
    // The chosen program is run as it is named, so that its own failure is reported.
    BrowserCommand browser;
    // The program is not checked for being executable, and it has no arguments, so
    // BrowserArguments just appends the page.
    browser.program = chosenProgram;
    browser.name = QFileInfo(chosenProgram).fileName();
    return browser;
}

QStringList BrowserArguments(const BrowserCommand &browser, const QString &page)
{
    QStringList arguments;
    bool placed = false;
    // Only the first bare page field gets the page, and later ones are dropped: ["%u","%U"] gives
    // [page]. A "%s" inside a longer argument is filled each time: "--url=%s" gives "--url="
    // followed by the page.
    for (const QString &argument : browser.arguments) {
        if (kPageFields.contains(argument)) {
            if (!placed)
                arguments.append(page);
            placed = true;
        } else if (argument.contains(QLatin1String("%s"))) {
            QString filled = argument;
            arguments.append(filled.replace(QLatin1String("%s"), page));
            placed = true;
        } else {
            arguments.append(argument);
        }
    }
    // With no field the page goes last, so ["--new-tab"] gives ["--new-tab", page].
    if (!placed)
        arguments.append(page);
    return arguments;
}
