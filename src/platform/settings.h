#pragma once

// The program's settings (QSettings under the organisation and application names every part
// shares). Every write rewrites and syncs the whole settings file, and start-up sets settings to
// the values it has just read: StoreSetting writes only a value that changes.

#include "resources/texts.h"

#include <QSettings>
#include <QVariant>

inline QSettings AppSettings()
{
    return QSettings(qs(Str::SettingsOrganization), qs(Str::AppName));
}

// With a `missing` value, a setting not yet stored counts as having it.
template <typename T> void StoreSetting(const char *key, T value, const QVariant &missing = {})
{
    QSettings s = AppSettings();
    const QVariant stored = s.value(QLatin1String(key), missing);
    if (!stored.isValid() || stored.value<T>() != value)
        s.setValue(QLatin1String(key), value);
}
