#pragma once

#include <QString>

// The program's version as compiled in: "major.minor", or with full "major.minor.release.build".
QString GetVersionText(bool full);
