/*
 * Reads an author's lesson source — a folder name and a list of pages, each with a snippet, a
 * kind, a line, a count and an optional program — into CLessonSource, and moves between that and a
 * lesson. Read checks the source's keys and then each page through readPage, wrapping errors as
 * "pages[i]: key: reason". FillLesson appends the pages to the lesson's four parallel vectors in
 * order. WithoutPrograms builds a source from a lesson, with each page's program left empty.
 */
#include "lessonsource.h"

#include "lesson/bolto.h"
#include "lessonjson.h"

#include <QJsonArray>

namespace {
// "program" is the only optional key; readPage requires the other four.
const QStringList kPageKeys = {"snippet", "kind", "line", "count", "program"};

// Line ends as the editor keeps them, whatever the author's JSON used.
bool readText(const QJsonValue &value, std::string &bytes, QString *error)
{
    // Non-string values go to JsonToBytes, so {"hex": ...} keeps its bytes with no change to line
    // ends.
    if (!value.isString())
        return JsonToBytes(value, bytes, error);
    QString text = value.toString();
    // CRLF is turned into LF first, so that the LF-to-CRLF step does not double the CR:
    // "a\r\nb\nc" becomes "a\r\nb\r\nc". A lone CR stays as it is.
    text.replace("\r\n", "\n").replace('\n', "\r\n");
    return EncodeCp932Exactly(text, bytes, error);
}

bool readKind(const QJsonValue &value, int32_t &kind, QString *error)
{
    if (value.isString()) {
        static const QStringList names = {"add", "replace", "delete"};
        // A name maps to its position in the list: add 0, replace 1, delete 2.
        const qsizetype index = names.indexOf(value.toString());
        if (index < 0) {
            *error = "must be \"add\", \"replace\", \"delete\" or an integer";
            return false;
        }
        kind = int32_t(index);
        return true;
    }
    // Any int32 is taken as it stands.
    return JsonToInt32(value, kind, error);
}

bool readPage(const QJsonObject &object, CLessonSource::Page &page, QString *error)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!kPageKeys.contains(it.key())) {
            *error =
                QString("unknown key \"%1\"; a page has %2").arg(it.key(), kPageKeys.join(", "));
            return false;
        }
    }
    for (const char *key : {"snippet", "kind", "line", "count"}) {
        if (!object.contains(key)) {
            *error = QString("\"%1\" is missing").arg(key);
            return false;
        }
    }
    QString why;
    // The failing reader fills `why`; the lambda prefixes it with the key, e.g. "line: must be an
    // integer ...".
    auto fail = [&](const char *key) {
        *error = QString("%1: %2").arg(key, why);
        return false;
    };
    if (!readText(object.value("snippet"), page.snippet, &why))
        return fail("snippet");
    if (!readKind(object.value("kind"), page.kind, &why))
        return fail("kind");
    if (!JsonToInt32(object.value("line"), page.line, &why))
        return fail("line");
    if (!JsonToInt32(object.value("count"), page.count, &why))
        return fail("count");
    // Without "program", page.program keeps the value the Page already has.
    if (object.contains("program")) {
        std::string program;
        if (!readText(object.value("program"), program, &why))
            return fail("program");
        page.program = std::move(program);
    }
    return true;
}
} // namespace

bool CLessonSource::Read(const QJsonObject &object, QString *error)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != "folder" && it.key() != "pages") {
            *error = QString("unknown key \"%1\"; a source has folder, pages").arg(it.key());
            return false;
        }
    }
    QString why;
    if (!object.contains("folder")) {
        *error = "\"folder\" is missing";
        return false;
    }
    if (!JsonToBytes(object.value("folder"), m_folder, &why)) {
        *error = "folder: " + why;
        return false;
    }
    // A missing "pages" fails here too, because the value of an absent key is not an array.
    if (!object.value("pages").isArray()) {
        *error = "\"pages\" must be an array";
        return false;
    }
    const QJsonArray pages = object.value("pages").toArray();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        Page page;
        if (!pages.at(i).isObject()) {
            *error = QString("pages[%1]: must be an object").arg(i);
            return false;
        }
        if (!readPage(pages.at(i).toObject(), page, &why)) {
            *error = QString("pages[%1]: %2").arg(i).arg(why);
            return false;
        }
        // Pages are appended, so those read before a failure stay in m_pages.
        m_pages.push_back(std::move(page));
    }
    return true;
}

// The lesson's vectors are appended to, so pages the lesson already holds come first. The folder
// name is replaced.
void CLessonSource::FillLesson(CBolto &lesson) const
{
    for (const Page &page : m_pages) {
        lesson.m_pageTexts.push_back(page.snippet);
        lesson.m_pageKinds.push_back(page.kind);
        lesson.m_arrowLines.push_back(page.line);
        lesson.m_arrowCounts.push_back(page.count);
    }
    lesson.m_folderName = m_folder;
}

CLessonSource CLessonSource::WithoutPrograms(const CBolto &lesson)
{
    CLessonSource source;
    source.m_folder = lesson.m_folderName;
    for (int i = 0; i < lesson.GetPageCount(); ++i)
        source.m_pages.push_back(Page{lesson.GetPageText(i),
                                      lesson.GetPageKind(i),
                                      lesson.GetArrowLine(i),
                                      lesson.GetArrowCount(i),
                                      {}});
    return source;
}
