#pragma once

class KvClientConnection;
struct KvClientOptions;

// `kvclient --screenshot FILE --user U [CODE]`: logs in, opens the screen of CODE docked in
// the main window (or leaves the main window with its inbox when no code is given), lets it
// start, saves it as a PNG. Nobody can answer a box here: errors go to stderr and make the
// run fail, questions are answered No (nothing is ever submitted).
int kvTakeScreenshot(const KvClientOptions &options, KvClientConnection &connection);
