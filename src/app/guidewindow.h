#pragma once

#include <QLocale>
#include <QString>

class QWidget;

// The learner guide for a reader whose language `locale` gives: the Japanese guide, as the whole
// window speaks Japanese, unless the locale names another language; then the English one.
QString LearnerGuideResource(const QLocale &locale);

// Opens the learner guide, shipped inside the program, in a window of its own beside `owner`
// (one window per owner: a second call raises it), in the language of the default QLocale (the
// system's, unless QLocale::setDefault chose another). Returns the window.
QWidget *ShowLearnerGuide(QWidget *owner);
