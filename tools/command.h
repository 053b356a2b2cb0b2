#pragma once

// The subcommands of bolto-lesson. Each parses its own arguments, which start with the program
// and the command word ("bolto-lesson dump FILE"), and returns the exit code.

#include <QStringList>

int RunDump(const QStringList &arguments);
int RunPack(const QStringList &arguments);
int RunCheck(const QStringList &arguments);
int RunBuild(const QStringList &arguments);
int RunNew(const QStringList &arguments);
int RunInstall(const QStringList &arguments);
// The expected program after a number of steps.
int RunExpected(const QStringList &arguments);
// Edits of a source's steps that keep the later steps in line (stepedit.h).
int RunPropagate(const QStringList &arguments);
int RunInsert(const QStringList &arguments);
int RunRemove(const QStringList &arguments);
// The steps' tests: the steps listed with their tests. `test`, which runs one step's tests on a
// program, never gets here: main hands it to the module with the web engine (lessontests.h).
int RunSteps(const QStringList &arguments);
