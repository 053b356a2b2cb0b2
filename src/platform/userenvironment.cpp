/*
 * Holds the environment as first read by KeepUserEnvironment; until then, UserEnvironment reads
 * the current one.
 */
#include "platform/userenvironment.h"

#include <optional>

namespace {
std::optional<QProcessEnvironment> &kept()
{
    static std::optional<QProcessEnvironment> environment;
    return environment;
}
} // namespace

void KeepUserEnvironment()
{
    // Later calls keep that first copy.
    if (!kept())
        kept() = QProcessEnvironment::systemEnvironment();
}

QProcessEnvironment UserEnvironment()
{
    return kept().value_or(QProcessEnvironment::systemEnvironment());
}
