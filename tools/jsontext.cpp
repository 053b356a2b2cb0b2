/*
 * Parses a JSON object and turns Qt's parse errors into a 1-based line, a column and a plain
 * message for authors. ParseJsonObject converts the error offset with LineAndColumn and takes the
 * wording from expectation, which may add a hint about an unescaped quote. It replaces that
 * wording when fullWidthAt finds full-width punctuation at the spot. A valid document that is not
 * an object is refused with its own message.
 */
#include "jsontext.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <map>

namespace {
// Whether the character at `at` is text right after a string that closed early: `"a "b" c"`
// parses as the string "a " followed by junk, which the parser reports as a missing comma.
bool afterClosedString(const QByteArray &text, qsizetype at)
{
    // A structural character, a quote or whitespace at `at` means the parser stopped for some
    // other reason.
    if (at <= 0 || at >= text.size() || QByteArray(",:}]\"\r\n \t").contains(text.at(at)))
        return false;
    // Backs over spaces and tabs looking for a quote. In {"k": "a "b" c"} the string ends after "a
    // ", and with `at` on the b, the scan passes the space and finds that quote, so the answer is
    // true.
    qsizetype i = at - 1;
    while (i >= 0 && (text.at(i) == ' ' || text.at(i) == '\t'))
        --i;
    return i >= 0 && text.at(i) == '"';
}

QString expectation(const QJsonParseError &error, const QByteArray &text)
{
    QString what;
    switch (error.error) {
    case QJsonParseError::UnterminatedObject:
        what = "expected ',' or '}' after a value in an object";
        break;
    case QJsonParseError::MissingNameSeparator:
        what = "expected ':' after a key";
        break;
    case QJsonParseError::UnterminatedArray:
        what = "expected ',' or ']' after a value in an array";
        break;
    case QJsonParseError::MissingValueSeparator:
        what = "expected a value after ':'";
        break;
    case QJsonParseError::IllegalValue:
        what = "expected a value: a \"string\", a number, true, false, null, { or [";
        break;
    case QJsonParseError::TerminationByNumber:
        what = "the text ends inside a number";
        break;
    case QJsonParseError::IllegalNumber:
        what = "expected a number";
        break;
    case QJsonParseError::IllegalEscapeSequence:
        what = "expected an escape such as \\n, \\\", \\\\ or \\uXXXX after a backslash";
        break;
    case QJsonParseError::IllegalUTF8String:
        what = "the text is not valid UTF-8";
        break;
    case QJsonParseError::UnterminatedString:
        what = "expected '\"' to end the string";
        break;
    case QJsonParseError::MissingObject:
        what = "expected a key in quotes after ','; a trailing comma before '}' is not allowed";
        break;
    case QJsonParseError::DeepNesting:
        what = "the text is nested too deeply";
        break;
    case QJsonParseError::DocumentTooLarge:
        what = "the text is too large";
        break;
    case QJsonParseError::GarbageAtEnd:
        what = "expected nothing after the closing '}'";
        break;
    case QJsonParseError::NoError:
        break;
    }
    // The hint is added only for the three errors in which the parser wanted a separator or a
    // closing bracket and met text right after a quote.
    if ((error.error == QJsonParseError::UnterminatedObject ||
         error.error == QJsonParseError::UnterminatedArray ||
         error.error == QJsonParseError::MissingNameSeparator) &&
        afterClosedString(text, error.offset - 1))
        what += "; a '\"' inside a string is written \\\"";
    return what;
}
// "a full-width ： (U+FF1A) stands where JSON needs ':'" when the character at the 1-based line
// and column is full-width punctuation; empty otherwise.
QString fullWidthAt(const QByteArray &text, int line, int column)
{
    // Each full-width or typographic character maps to the ASCII one JSON needs; the ideographic
    // space maps to a plain space and is named "a space" in the message.
    static const std::map<char16_t, char> kAscii = {
        {u'：', ':'}, {u'，', ','}, {u'、', ','}, {u'｛', '{'}, {u'｝', '}'}, {u'［', '['},
        {u'］', ']'}, {u'＂', '"'}, {u'“', '"'},  {u'”', '"'},  {u'　', ' '},
    };
    // Lines are split on LF, and the column is used as a UTF-16 index into the decoded line, which
    // matches how LineAndColumn counts.
    const QList<QByteArray> lines = text.split('\n');
    if (line < 1 || line > lines.size())
        return {};
    const QString lineText = QString::fromUtf8(lines.at(line - 1));
    const int at = column - 1;
    if (at < 0 || at >= lineText.size())
        return {};
    const auto ascii = kAscii.find(lineText.at(at).unicode());
    if (ascii == kAscii.end())
        return {};
    const QString what =
        ascii->second == ' ' ? QString("a space") : QString("'%1'").arg(ascii->second);
    return QString("a full-width %1 (U+%2) stands where JSON needs %3; write it in ASCII")
        .arg(lineText.at(at))
        .arg(QString::number(lineText.at(at).unicode(), 16).toUpper())
        .arg(what);
}
} // namespace

void LineAndColumn(const QByteArray &text, qsizetype offset, int &line, int &column)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const qsizetype lineStart = text.lastIndexOf('\n', offset - 1) + 1;
    line = int(text.left(lineStart).count('\n')) + 1;
    // The column counts decoded characters, not bytes: "ウ" is three UTF-8 bytes but takes one
    // column.
    column = int(QString::fromUtf8(text.mid(lineStart, offset - lineStart)).size()) + 1;
}

bool ParseJsonObject(const QByteArray &text, QJsonObject &object, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // Qt points just past the character it could not use; the author looks for that one.
        int line = 0;
        int column = 0;
        LineAndColumn(text, std::max(0, parseError.offset - 1), line, column);
        QString what = expectation(parseError, text);
        // A Japanese input method gives full-width punctuation, which JSON does not read as its
        // own: name the character rather than guess at quotes.
        const QString found = fullWidthAt(text, line, column);
        // A full-width match replaces the expectation rather than extending it. The expectation
        // names the character JSON needs, not the one that was typed.
        if (!found.isEmpty())
            what = found;
        *error = QString("line %1, column %2: %3").arg(line).arg(column).arg(what);
        return false;
    }
    if (!document.isObject()) {
        *error = "line 1, column 1: expected '{': the top level must be a JSON object";
        return false;
    }
    object = document.object();
    return true;
}
