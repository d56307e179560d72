#pragma once

#include "KvClientExport.h"

// The whole client program: kvclient's main() only calls this.
KVCLIENT_EXPORT int kvClientMain(int argc, char *argv[]);

// Makes the screens' font ("微软雅黑", not on Linux) and every Chinese text come out in the
// installed CJK font, also offscreen.
KVCLIENT_EXPORT void kvSetupFonts();

// Qt's own texts (message box buttons, file and print dialogs) in Chinese, as the client's
// own. False when Qt's Chinese translations are not installed (the texts stay English).
KVCLIENT_EXPORT bool kvLoadQtTranslations();
