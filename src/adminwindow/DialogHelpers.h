#pragma once

#include "Version.h"

#include <QString>

class QWidget;

// Helpers the dialogs, the main window and the device settings window share.

// The text's translation from the program's gettext catalogue ("rm7300adm.mo" under
// <folder>/<language>/LC_MESSAGES), or the text itself when there is none.
QString Translate(const QString &text);
// The same for a UTF-8 literal: Translate("Error"). The catalogue's template is extracted from the
// sources by finding such calls and RM_TRANSLATABLE; a text given to Translate through a variable is
// marked with RM_TRANSLATABLE where it is written.
QString Translate(const char *text);
#define RM_TRANSLATABLE(text) QStringLiteral(text)
// Where the catalogues are looked for; by default the folder "locale" beside the program file
// when there is one (the build tree, a portable copy), else the installed share/locale.
void SetTranslationFolder(const QString &folder);

// "%d.%d.%d.%d" of the four bytes of the address: with lowByteFirst the least significant byte
// comes first (the order the receivers store addresses in), otherwise the most significant.
QString IPToText(quint32 value, bool lowByteFirst);
// The parts of the text between dots folded into a number, 8 bits each: with lowByteFirst the
// first part lands in the least significant byte. A part that is not a whole number counts as 0;
// parts are not limited to 255.
quint32 TextToIP(const QString &text, bool lowByteFirst);

// Sets every child of the control, depth first, to the state; the control itself is left alone.
void EnableChildren(QWidget *control, bool enabled);
