#include "preview/errorexplanations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Messages and lines longer than this are looked at only up to here: a program may log a
// megabyte in one message, and the families worth explaining show in their first words.
constexpr qsizetype kLookedAt = 2000;
// A capture longer than this is cut in the explanation, which should stay one short sentence.
constexpr qsizetype kLongestCapture = 60;

QString shortened(const QString &text)
{
    return text.size() > kLongestCapture ? text.left(kLongestCapture - 1) + QChar(0x2026) : text;
}

struct Captures
{
    QRegularExpressionMatch message, line, program;
    QString file;
};

// `pattern` with every {m1}..{p9} and {file} it names replaced by that capture, in one pass so a
// capture that looks like a name stays as it is; `escape` for a pattern that matches it literally.
QString filled(const QString &pattern, const Captures &captures, bool escape)
{
    static const QRegularExpression name(QStringLiteral("\\{(?:([mlp])([1-9])|file)\\}"));
    QString result;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = name.globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch found = it.next();
        QString value = captures.file;
        if (found.capturedLength(1) > 0) {
            const QChar key = found.captured(1).at(0);
            const QRegularExpressionMatch &from = key == QLatin1Char('m')   ? captures.message
                                                  : key == QLatin1Char('l') ? captures.line
                                                                            : captures.program;
            value = from.hasMatch() ? from.captured(found.captured(2).toInt()) : QString();
        }
        result += QStringView(pattern).mid(done, found.capturedStart() - done);
        result += escape ? QRegularExpression::escape(value) : shortened(value);
        done = found.capturedEnd();
    }
    result += QStringView(pattern).mid(done);
    return result;
}

QStringView programLine(QStringView program, int line)
{
    if (line <= 0)
        return {};
    qsizetype start = 0;
    for (int i = 1; i < line; ++i) {
        const qsizetype next = program.indexOf(QLatin1Char('\n'), start);
        if (next < 0)
            return {};
        start = next + 1;
    }
    const qsizetype end = program.indexOf(QLatin1Char('\n'), start);
    QStringView text = program.mid(start, end < 0 ? -1 : end - start);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text.left(kLookedAt);
}
} // namespace

CErrorExplanations CErrorExplanations::FromJson(const QByteArray &json, QStringList *faults)
{
    CErrorExplanations table;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject()) {
        if (faults)
            faults->append(error.errorString());
        return table;
    }
    const QJsonArray rules = document.object().value(QLatin1String("rules")).toArray();
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const QJsonObject object = rules.at(i).toObject();
        Rule rule;
        rule.message = QRegularExpression(object.value(QLatin1String("message")).toString());
        rule.line = object.value(QLatin1String("line")).toString();
        rule.program = object.value(QLatin1String("program")).toString();
        rule.text = object.value(QLatin1String("text")).toString();
        // Patterns with captures filled in are checked where they are used; a fault there only
        // makes the rule not match.
        QString fault;
        if (rule.message.pattern().isEmpty() || rule.text.isEmpty())
            fault = QStringLiteral("a rule needs \"message\" and \"text\"");
        else if (!rule.message.isValid())
            fault = rule.message.errorString();
        if (!fault.isEmpty()) {
            if (faults)
                faults->append(QStringLiteral("rule %1: %2").arg(i + 1).arg(fault));
            continue;
        }
        rule.message.optimize();
        table.m_rules.append(rule);
    }
    return table;
}

QString CErrorExplanations::Explain(const QString &message, QStringView program, int line,
                                    const QString &file) const
{
    const QString subject = message.left(kLookedAt);
    const QStringView lineText = programLine(program, line);
    for (const Rule &rule : m_rules) {
        Captures captures;
        captures.file = file;
        captures.message = rule.message.match(subject);
        if (!captures.message.hasMatch())
            continue;
        if (!rule.line.isEmpty()) {
            const QRegularExpression pattern(filled(rule.line, captures, true));
            captures.line = pattern.match(lineText);
            if (!captures.line.hasMatch())
                continue;
        }
        if (!rule.program.isEmpty()) {
            const QRegularExpression pattern(filled(rule.program, captures, true));
            captures.program = pattern.match(program);
            if (!captures.program.hasMatch())
                continue;
        }
        return filled(rule.text, captures, false);
    }
    return {};
}
